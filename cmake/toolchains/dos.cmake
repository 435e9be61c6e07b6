# MS-DOS, real mode, with the system's own g++: 16-bit code for the 386
# and later (-m16), no C runtime, a flat .COM image (ports/dos/com.ld). Every
# object is built with the same calling convention (arguments in
# registers), and each program is optimised whole at link time: -flto comes
# with the libraries (keycomp_freestanding in src/CMakeLists.txt), not with
# the initial flags, so that CMake's identification of the compiler never
# compiles its probe into a link-time object, whose compressed sections hold
# the build folder's path and, for some paths, read as another version.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(KEYCOMP_PLATFORM dos CACHE STRING "The platform layer" FORCE)
set(KEYCOMP_TESTS OFF CACHE BOOL "No host tests in the DOS build" FORCE)
set(KEYCOMP_DOS OFF CACHE BOOL "This is the DOS build" FORCE)

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
# Archives of link-time-optimised objects need the compiler's plugin.
set(CMAKE_CXX_COMPILER_AR gcc-ar)
set(CMAKE_AR gcc-ar)
set(CMAKE_RANLIB gcc-ranlib)
# Nothing links without the linker script: the compiler checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The flags of a freestanding build come with the libraries
# (keycomp_freestanding in src/CMakeLists.txt).
set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -Os -mregparm=3 -mpreferred-stack-boundary=2 \
-fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables \
-ffunction-sections -fdata-sections -malign-data=abi")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
