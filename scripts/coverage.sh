#!/usr/bin/env bash
# Branch coverage of the core and the POSIX layer under the whole test
# suite: builds the coverage preset (clang, source-based coverage), runs
# every test with each process writing its profile, and reports per file.
# The line-by-line view goes to build/coverage/report/.
#
# usage: scripts/coverage.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage

cmake --preset coverage >/dev/null
cmake --build --preset coverage >/dev/null
profiles=$build/profiles
rm -rf "$profiles" "$build/report"
mkdir -p "$profiles"
chmod 1777 "$profiles" # runs as an unprivileged user write here too
# The profile is written as the program ends. Under a file-size limit it
# cannot be, and the fault injection counts its writes as the program's:
# the tests that notice fail here and only here. The suite's verdict is the
# normal build's; this run only measures.
LLVM_PROFILE_FILE=$PWD/$profiles/%p-%m.profraw ctest --test-dir "$build" -j 4 >/dev/null ||
    echo "(some tests disturbed by the profile writer; see above)"
# Runs killed or cut short by a file-size limit leave broken profiles.
llvm-profdata merge -sparse -failure-mode=all "$profiles"/*.profraw 2>/dev/null -o "$build/tests.profdata"

objects=("$build/keycomp")
for tests in core_tests keycomp_tests keydump_tests keyplay_tests posix_platform_tests; do
    objects+=(-object "$build/tests/$tests")
done
mapfile -t measured < <(git ls-files 'src/*.cpp' 'ports/posix/*.cpp' | grep -v -e '_test\.cpp$' -e 'main\.cpp$')
llvm-cov report "${objects[@]}" -instr-profile "$build/tests.profdata" "${measured[@]}"
llvm-cov show "${objects[@]}" -instr-profile "$build/tests.profdata" -show-branches=count \
    -format=html -output-dir "$build/report" "${measured[@]}"
echo "line-by-line: $build/report/index.html"
