# The DOS build, in <build>/dos of the host or Windows build: its programs
# (src/dos/dos_programs.cmake) and the test-only DOS programs beside them.

# The compiler as CMake identified it must be the compiler itself: an
# identification that went wrong (it once read a link-time object) leaves
# the language settings unset or wrong.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpfullversion
                OUTPUT_VARIABLE dos_compiler_version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT dos_compiler_version VERSION_EQUAL CMAKE_CXX_COMPILER_VERSION)
  message(FATAL_ERROR "CMake identified the DOS compiler as version "
          "${CMAKE_CXX_COMPILER_VERSION}, but ${CMAKE_CXX_COMPILER} says ${dos_compiler_version}")
endif()

add_subdirectory(tests/dos)
