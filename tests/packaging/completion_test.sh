#!/usr/bin/env bash
# cidctl's bash completion, sourced into a plain bash and asked as bash asks it.
#   completion_test.sh COMPLETION_FILE CIDCTL
# The commands and options it offers are checked against cidctl's own --help, so that a command
# or option added to cidctl without its completion fails here.
set -uo pipefail
export LC_ALL=C

completion=$1
cidctl=$2
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# complete WORD...: the completions bash would offer for the command line WORD... (the last
# word being the one under the cursor), sorted, one line.
complete_line() {
    bash --norc --noprofile -c '
        source "$1" || exit 1
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _cidctl cidctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    ' completion "$completion" "$@"
}

expect() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@")
    got=${got% }
    if [ "$got" != "$want" ]; then
        echo "FAIL: [$*]: expected '$want', got '$got'"
        ((++failures))
    fi
}

sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ' | sed 's/ $//'; }

# What cidctl --help lists: the command names under "commands:" and every option.
help=$("$cidctl" --help) || { echo "FAIL: $cidctl --help"; exit 1; }
help_commands=$(printf '%s\n' "$help" |
    sed -n '/^commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' | sorted)
help_options=$(printf '%s\n' "$help" | sed -n '/^options:/,/^$/s/^  \(-[^ ,]*\(, -[^ ,]*\)\?\).*/\1/p' |
    tr -d ',' | sorted)
[ -n "$help_commands" ] && [ -n "$help_options" ] ||
    { echo "FAIL: no commands or options found in cidctl --help"; exit 1; }

# A table of cases: expected completions | the command line, the last word under the cursor.
cases=(
    "$help_commands|cidctl "
    "factory-reset|cidctl f"
    "sms sms-clear|cidctl sm"
    "export import|cidctl sms "
    "import|cidctl sms i"
    "--yes|cidctl sms-clear --y"
    "|cidctl x"
    "$help_options|cidctl -"
    "--seconds --settings-only|cidctl --se"
    "--settings-only|cidctl read --set"
    "--journal --json|cidctl info --j"
    "--journal --json|cidctl read --j"
    "--journal|cidctl monitor --j"
    "--retries|cidctl sms-clear --r"
    "|cidctl monitor --r"
    "|cidctl info --retries "
    "--verify|cidctl write in.xml --veri"
    "--settings-only --sms-only|cidctl diff in.xml --s"
    "--show-secrets|cidctl show --sh"
    "|cidctl show --veri"
    "--yes|cidctl factory-reset --y"
    "--output|cidctl --codepage GBK read --out"
    "$help_commands|cidctl -p /dev/ttyUSB0 "
    "$help_commands|cidctl --codepage GBK -q "
    "|cidctl info "
    "|cidctl --seconds "
    "--trace|cidctl read --tr"
    "--log|cidctl monitor --l"
    "|cidctl read --l"
    "|cidctl ports --tr"
    "--account --accounts|cidctl -p /dev/a -p /dev/b write f.xml --acc"
    "--all-ports|cidctl write --al"
    "--bom|cidctl sms export --b"
    "|cidctl read --b"
    "$help_commands|cidctl -p /dev/a -p /dev/b "
    "journal|cidctl jo"
    "--failed|cidctl journal --f"
    "--csv|cidctl journal --cs"
    "|cidctl journal --tr"
    "|cidctl info --fai"
    "|cidctl journal --imei "
)
for row in "${cases[@]}"; do
    want=${row%%|*}
    read -r -a words <<<"${row#*|}"
    [[ ${row#*|} == *" " ]] && words+=("")
    expect "$want" "${words[@]}"
done

# Port names: the path, which is the first tab-separated field of 'cidctl ports'.
export CIDCONF_PORTS="$scratch/pty-one:$scratch/pty-two"
got=$(complete_line "$cidctl" -p "$scratch/pty-")
[ "${got% }" = "$scratch/pty-one $scratch/pty-two" ] ||
    { echo "FAIL: ports from cidctl ports: got '$got'"; ((++failures)); }
got=$(complete_line "$cidctl" --port = "$scratch/pty-t")
[ "${got% }" = "$scratch/pty-two" ] ||
    { echo "FAIL: --port=: got '$got'"; ((++failures)); }
unset CIDCONF_PORTS

# A port with a description and a by-id name, as a USB adapter is listed.
cat >"$scratch/cidctl" <<'EOF'
#!/bin/sh
[ "$1" = ports ] || exit 2
printf '/dev/ttyUSB0\tFTDI FT232R USB UART\t/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n'
printf '/dev/ttyACM0\n'
EOF
chmod +x "$scratch/cidctl"
got=$(complete_line "$scratch/cidctl" -p /dev/tty)
[ "${got% }" = "/dev/ttyACM0 /dev/ttyUSB0" ] ||
    { echo "FAIL: tab-separated ports: got '$got'"; ((++failures)); }

# write's and sms import's FILE and -o complete file names.
touch "$scratch/profile.xml" "$scratch/table.csv"
expect "$scratch/profile.xml" cidctl write "$scratch/prof"
expect "$scratch/profile.xml" cidctl diff "$scratch/prof"
expect "$scratch/profile.xml" cidctl read -o "$scratch/prof"
expect "$scratch/table.csv" cidctl sms import "$scratch/tab"
expect "$scratch/table.csv" cidctl sms export -o "$scratch/tab"
touch "$scratch/trace.log"
expect "$scratch/trace.log" cidctl read --trace "$scratch/tra"
expect "$scratch/trace.log" cidctl monitor --log "$scratch/tra"
expect "$scratch/trace.log" cidctl journal --journal "$scratch/tra"
expect "$scratch/table.csv" cidctl --all-ports write "$scratch/profile.xml" --accounts "$scratch/tab"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all completion cases pass"
