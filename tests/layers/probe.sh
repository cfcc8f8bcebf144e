#!/usr/bin/env bash
# Builds one library of a scratch configuration of the project with an extra source file that
# includes HEADER, and checks the outcome: "refused" when the library must not see that header,
# "allowed" when it may.
#   probe.sh SOURCE_DIR SCRATCH_DIR GENERATOR COMPILER LIBRARY HEADER refused|allowed
set -euo pipefail
source_dir=$1 scratch=$2 generator=$3 compiler=$4 library=$5 header=$6 expect=$7
folder=${library#cid_}

rm -rf "$scratch"
cmake -S "$source_dir" -B "$scratch" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCIDCONF_TESTS=OFF -DCIDCONF_BENCH=OFF -DCIDCONF_LAYER_PROBE="$library:$header" >/dev/null
object="src/$folder/CMakeFiles/$library.dir/layer_probe.cpp.o"
set +e
output=$(cmake --build "$scratch" --target "$object" 2>&1)
status=$?
set -e
rm -rf "$scratch"

case "$expect" in
    refused)
        if [ $status -eq 0 ]; then
            echo "FAIL: $library compiled a file that includes \"$header\"" >&2
            exit 1
        fi
        # The build must fail for the right reason: the header is not on the include path.
        if ! grep -q "$header: No such file or directory" <<<"$output"; then
            echo "FAIL: the build failed, but not because \"$header\" was out of reach:" >&2
            echo "$output" >&2
            exit 1
        fi
        echo "$library cannot include \"$header\", as it should not"
        ;;
    allowed)
        if [ $status -ne 0 ]; then
            echo "FAIL: $library cannot include \"$header\" although it links its library:" >&2
            echo "$output" >&2
            exit 1
        fi
        echo "$library includes \"$header\""
        ;;
esac
