# The Windows build, in build/windows or <build>/windows of the host build:
# the programs are tested under Wine and packaged as a zip, which carries the
# DOS programs too. Built from the host build, it takes that build's DOS
# programs (KEYCOMP_DOS_BUILD); on its own, it builds them with the build
# machine's g++.
if(NOT KEYCOMP_DOS_BUILD)
  find_program(KEYCOMP_HOST_CXX g++ REQUIRED)
  add_cross_build(dos dos.cmake -DCMAKE_CXX_COMPILER=${KEYCOMP_HOST_CXX})
endif()
if(KEYCOMP_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
include(cmake/packaging_windows.cmake)
