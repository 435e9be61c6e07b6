#!/usr/bin/env bash
# The static checks of CI: the tree formatted with .clang-format, clang-tidy
# with .clang-tidy, cppcheck. Needs the compile commands of a configured
# build (the dev preset's by default).
#
# usage: scripts/static_checks.sh [BUILD_DIRECTORY]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# Every source the build compiles, and the fuzzers (built only with clang).
# The DOS sources build only in the DOS build, for 16-bit real mode.
mapfile -t compiled < <(git ls-files 'src/*.cpp' 'tests/*.cpp' | grep -v -e '^src/dos/' -e '^tests/dos/')
echo "clang-tidy: ${#compiled[@]} files and the fuzzers"
tidy() { clang-tidy --quiet "$@" 2> >(grep -v 'warnings generated' >&2); }
export -f tidy
printf '%s\n' "${compiled[@]}" | xargs -P "$(nproc)" -I{} bash -c "tidy -p '$build' {}"
for source in fuzz/*.cpp; do
    tidy "$source" -- -std=c++20 -Isrc -Itests
done

# useStlAlgorithm: the core is freestanding and has no <algorithm>.
# readdirCalled: the program and its tests run on one thread.
echo "cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++20 --error-exitcode=1 \
    --inline-suppr --quiet --library=googletest --library=posix \
    --suppress=useStlAlgorithm --suppress=readdirCalled -I src -I tests -i src/dos -i tests/dos \
    src tests fuzz
echo "static checks clean"
