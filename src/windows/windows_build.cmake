# The Windows build, in build/windows or <build>/windows of the host build:
# the programs are tested under Wine and packaged as a zip, which carries the
# DOS programs and the browser page in one file (keycomp.html) too. Built
# from the host build, it takes that build's DOS programs
# (KEYCOMP_DOS_BUILD) and site (KEYCOMP_SITE_BUILD); on its own, it builds
# them, with the build machine's g++ and clang.
if(NOT KEYCOMP_DOS_BUILD)
  find_program(KEYCOMP_HOST_CXX g++ REQUIRED)
  add_cross_build(dos dos.cmake -DCMAKE_CXX_COMPILER=${KEYCOMP_HOST_CXX})
endif()
set(KEYCOMP_SITE_BUILD "" CACHE PATH "The host's site, for a Windows build it makes")
if(KEYCOMP_SITE_BUILD)
  set(web_site_dir ${KEYCOMP_SITE_BUILD})
else()
  include(cmake/web_site_build.cmake)
endif()
if(KEYCOMP_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
include(cmake/packaging_windows.cmake)
