#!/usr/bin/env bash
# The manual page make-manpage writes from a program's --help and its packaging/NAME.man, as the
# package's are made: man renders it without a warning, its NAME line is one whatis entry, every
# option and command --help lists and every term NAME.man adds is on the page, and the page has
# one EXIT STATUS, ENVIRONMENT, FILES and EXAMPLES section each, in that order after OPTIONS.
#   manpage_test.sh MAKE_MANPAGE PACKAGING_DIR PROGRAM...
set -uo pipefail
export LC_ALL=C.UTF-8

make_manpage=$1
packaging=$2
shift 2
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*"
    ((++failures))
}

for program in "$@"; do
    name=$(basename "$program")
    page="$scratch/$name.1.gz"
    more="$packaging/$name.man"
    if ! "$make_manpage" --more "$more" "$program" 9.8.7 "$page" other; then
        fail "$name: make-manpage failed"
        continue
    fi
    gzip -t "$page" || fail "$name: not a gzip file"

    # As lintian checks a page: man's own warnings, then whatis parsing.
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$name: man warns: $warnings"
    text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx)
    whatis=$(lexgrog "$page" 2>&1)
    [[ $whatis == *": \"$name - "* ]] || fail "$name: whatis entry: $whatis"
    grep -q "^$(echo "$name" | tr a-z A-Z)(1) .*User Commands" <<<"$text" || fail "$name: no title line"
    grep -q "$name 9.8.7" <<<"$text" || fail "$name: no version in the footer"
    grep -q "other(1)" <<<"$text" || fail "$name: no SEE ALSO entry"

    # Every term --help lists (an option, a command, a variable, a file) is on the page as it
    # stands, and so is every synopsis line.
    help=$("$program" --help)
    while IFS= read -r term; do
        grep -qF -- "$term" <<<"$text" || fail "$name: '$term' from --help is not on the page"
    done < <(printf '%s\n' "$help" | sed -n 's/^  \([^ ]\([^ ]\| [^ ]\)*\)  .*/\1/p; s/^  \([^ ]*\)$/\1/p')
    while IFS= read -r line; do
        grep -qF -- "$line" <<<"$text" || fail "$name: synopsis '$line' is not on the page"
    done < <(printf '%s\n' "$help" | sed -n '1s/^usage: *//p; 2,/^[^ ]/s/^ \{5,\}\(.*\)/\1/p')

    # What NAME.man adds: each of its terms (a variable, a file, an exit status, an example's
    # command line) is on the page, a section --help has too is not made twice, and the
    # sections stand in man-pages(7)'s order.
    while IFS= read -r term; do
        grep -qF -- "$term" <<<"$text" || fail "$name: '$term' from $name.man is not on the page"
    done < <(sed -n 's/^  \([^ ]\([^ ]\| [^ ]\)*\)  .*/\1/p; s/^  \([^ ].*[^ ]\)$/\1/p' "$more")
    headings=$(grep -E '^[A-Z][A-Z ]*$' <<<"$text" | tr '\n' ',')
    [[ $headings == NAME,SYNOPSIS,DESCRIPTION,*OPTIONS,EXIT\ STATUS,ENVIRONMENT,FILES,EXAMPLES,SEE\ ALSO, ]] ||
        fail "$name: sections out of order or missing: $headings"
    for heading in "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
        [ "$(grep -cx "$heading" <<<"$text")" = 1 ] || fail "$name: not one $heading section"
    done
done

# A --help that does not start with a usage line is refused, and leaves no page behind.
cat >"$scratch/nousage" <<'EOF'
#!/bin/sh
echo "Something else entirely."
EOF
chmod +x "$scratch/nousage"
if "$make_manpage" "$scratch/nousage" 1 "$scratch/nousage.1.gz" 2>/dev/null; then
    fail "a --help without a usage line was accepted"
fi
[ ! -e "$scratch/nousage.1.gz" ] || fail "a refused page was left behind"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all manual page checks pass"
