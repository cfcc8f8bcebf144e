#!/usr/bin/env bash
# The programs of the headless cidctl package, as the dynamic loader sees them: no Qt library but
# Qt Core among the libraries each names (readelf -d), nor among those loaded with it (ldd), so a
# provisioning bench never needs Qt Widgets or Gui. cidctl does need Qt Core: its event loop.
#   headless_test.sh CIDCTL CIDSIM
set -uo pipefail
export LC_ALL=C

failures=0
fail() {
    echo "FAIL: $*"
    ((++failures))
}

for program in "$@"; do
    name=$(basename "$program")
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$needed" ] || fail "$name: readelf -d shows no NEEDED entry"
    other=$(grep -E '^libQt6' <<<"$needed" | grep -vx 'libQt6Core\.so\.6')
    [ -z "$other" ] || fail "$name names $(tr '\n' ' ' <<<"$other")beyond Qt Core"
    loaded=$(ldd "$program" | awk '{ print $1 }')
    other=$(grep -E '^libQt6' <<<"$loaded" | grep -vx 'libQt6Core\.so\.6')
    [ -z "$other" ] || fail "$name loads $(tr '\n' ' ' <<<"$other")beyond Qt Core"
    if [ "$name" = cidctl ]; then
        grep -qx 'libQt6Core\.so\.6' <<<"$needed" || fail "cidctl does not name Qt Core: $needed"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "cidctl and cidsim need no Qt but Qt Core"
