# WebAssembly for the browser page and Node: Debian's clang for wasm32 and
# its lld (wasm-ld), with no C library (ports/web/ brings the few routines the
# programs need, and the JavaScript that runs them the rest of the
# platform). Bulk memory gives copies and fills as instructions.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(KEYCOMP_PLATFORM web CACHE STRING "The platform layer" FORCE)
set(KEYCOMP_TESTS OFF CACHE BOOL "The web build's tests run from the host build" FORCE)
set(KEYCOMP_DOS OFF CACHE BOOL "No DOS programs in the web build" FORCE)

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER clang++-14)
endif()
set(CMAKE_CXX_COMPILER_TARGET wasm32)
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
# Nothing links without the exports: the compiler checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_CXX_FLAGS_INIT "-Oz -mbulk-memory -ffunction-sections -fdata-sections")
# The module keeps its features section, which Binaryen's optimiser reads
# (clang runs it at the link where it is installed, and the build again
# after, see ports/web/CMakeLists.txt); the optimiser's last run strips it.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-nostdlib -Wl,--no-entry -Wl,--strip-debug -Wl,--gc-sections -Wl,--export=__heap_base")
