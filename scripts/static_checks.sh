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
# The DOS port builds only in the DOS build, for 16-bit real mode (a
# program's own files for DOS, such as keydump's syntax, are plain C++ and
# are checked with the host's flags). The
# Windows sources are checked against a Windows build, for its target and
# with the cross-compiler's C++ library headers (clang finds the rest): the
# one inside BUILD_DIRECTORY (the test workflow makes it) or the windows
# preset's, whichever is configured.
mapfile -t compiled < <(git ls-files 'src/*.cpp' 'ports/posix/*.cpp' 'tests/*.cpp' |
                        grep -v -e '^tests/dos/' -e '^tests/windows/')
echo "clang-tidy: ${#compiled[@]} files and the fuzzers"
tidy() { clang-tidy --quiet "$@" 2> >(grep -v 'warnings generated' >&2); }
export -f tidy
printf '%s\n' "${compiled[@]}" | xargs -P "$(nproc)" -I{} bash -c "tidy -p '$build' {}"
# The keyboard's codes are a header that the build writes.
keyboard_codes=$build/tests/support/keyboard_codes
for source in fuzz/*.cpp; do
    tidy "$source" -- -std=c++20 -Isrc -Iports -Itests "-I$keyboard_codes"
done
windows_build=
for candidate in "$build/windows" build/windows; do
    if [ -z "$windows_build" ] && [ -f "$candidate/compile_commands.json" ]; then
        windows_build=$candidate
    fi
done
if [ -n "$windows_build" ]; then
    mapfile -t windows < <(git ls-files 'ports/windows/*.cpp' 'tests/windows/*.cpp')
    target=(--extra-arg=--target=x86_64-w64-mingw32)
    while read -r directory; do
        target+=("--extra-arg=-isystem$directory")
    done < <(echo | x86_64-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
             sed -n '/^#include <...>/,/^End of search/{s/^ \(.*\/include\/c++.*\)/\1/p}')
    echo "clang-tidy: ${#windows[@]} Windows files"
    for file in "${windows[@]}"; do
        tidy -p "$windows_build" "${target[@]}" "$file"
    done
fi

# The WebAssembly sources, the platform's and the programs' entries, against
# the web build inside BUILD_DIRECTORY (the
# test workflow makes it). For wasm32 clang-tidy takes every constant table
# the headers declare for one initialised at run time: that check is off.
if [ -f "$build/web/compile_commands.json" ]; then
    mapfile -t web < <(git ls-files 'ports/web/*.cpp')
    echo "clang-tidy: ${#web[@]} WebAssembly files"
    for file in "${web[@]}"; do
        tidy -p "$build/web" --checks=-bugprone-dynamic-static-initializers "$file"
    done
fi

# useStlAlgorithm: the core is freestanding and has no <algorithm>.
# readdirCalled: the program and its tests run on one thread.
echo "cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++20 --error-exitcode=1 \
    --inline-suppr --quiet --library=googletest --library=posix \
    --suppress=useStlAlgorithm --suppress=readdirCalled -I src -I ports -I tests -I "$keyboard_codes" \
    -i ports/dos -i tests/dos -i site/node_modules -i site/tests/node_modules \
    src ports tests fuzz
echo "static checks clean"
