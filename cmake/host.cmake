# The host build: the programs run and tested here, the example, the other
# ports' builds beside it (DOS, WebAssembly and the page, Windows), the
# tests of them all, the fuzzers and the packages.

# Compiles the example in a scratch directory of the build tree and shows
# what it wrote.
set(example_dir ${CMAKE_BINARY_DIR}/example-run)
add_custom_target(run_example
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${example_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${example_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/examples/KEYS.TXT ${example_dir}/KEYS.TXT
  COMMAND ${CMAKE_COMMAND} -E chdir ${example_dir} $<TARGET_FILE:keycomp>
  COMMAND ${CMAKE_COMMAND} -E echo ""
  COMMAND od -A d -t x1 ${example_dir}/KEYS.MAC
  DEPENDS keycomp
  VERBATIM USES_TERMINAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The MS-DOS programs, built with the host's own compiler.
if(KEYCOMP_DOS)
  add_cross_build(dos dos.cmake -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  get_target_property(dos_build keycomp_dos BUILD_DIR)
  # The DOS build's own make, on its own: it gets no share of this make's
  # jobs, and is told so, rather than finding out and warning.
  add_custom_target(dos_size_report
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
            ${CMAKE_COMMAND} --build ${dos_build} --target size_report
    DEPENDS keycomp_dos
    VERBATIM USES_TERMINAL)
  # The DOS release, keycomp-<version>-dos.zip and the floppy image
  # keycomp-<version>.img, in the top of the build tree.
  # Their dates are the last commit's (or SOURCE_DATE_EPOCH's).
  add_custom_target(dos_package
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/dos_package.py ${PROJECT_VERSION}
            ${CMAKE_SOURCE_DIR} ${dos_build} ${CMAKE_BINARY_DIR}
    DEPENDS keycomp_dos
    VERBATIM USES_TERMINAL)
endif()

# The WebAssembly programs and the browser page, before the Windows build,
# which takes the page's keycomp.html from this build.
# (Its build files in site-build: the site itself is made afresh in site.)
add_subdirectory(site ${CMAKE_BINARY_DIR}/site-build)

# The Windows programs, built with MinGW-w64 and tested under Wine with the
# rest. Without the cross-compiler they are left out and their test says so.
find_program(KEYCOMP_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(KEYCOMP_MINGW_CXX)
  set(windows_default ON)
else()
  set(windows_default OFF)
endif()
option(KEYCOMP_WINDOWS "Build the Windows programs too, in <build>/windows" ${windows_default})
if(KEYCOMP_WINDOWS)
  # Built as the windows preset builds it, so that its zip is that one; the
  # zip takes the DOS programs and the page's keycomp.html of this build,
  # which are built once.
  set(windows_flags -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
                    -DKEYCOMP_STATIC=ON)
  if(KEYCOMP_WEB)
    get_target_property(site web_site BUILD_DIR)
    list(APPEND windows_flags -DKEYCOMP_SITE_BUILD=${site})
  else()
    list(APPEND windows_flags -DKEYCOMP_WEB=OFF)
  endif()
  if(KEYCOMP_DOS)
    list(APPEND windows_flags -DKEYCOMP_DOS_BUILD=${dos_build})
  endif()
  add_cross_build(windows mingw.cmake ${windows_flags})
  foreach(part keycomp_dos web_site)
    if(TARGET ${part})
      add_dependencies(keycomp_windows ${part})
    endif()
  endforeach()
endif()
if(KEYCOMP_TESTS)
  enable_testing()
  # ...and their tests under Wine, those of their own build, run from the
  # host's suite so that it holds every test. A build without them (no
  # cross-compiler, or KEYCOMP_WINDOWS off) says so here.
  if(KEYCOMP_WINDOWS)
    add_test(NAME windows_programs
      COMMAND ${CMAKE_CTEST_COMMAND} --test-dir $<TARGET_PROPERTY:keycomp_windows,BUILD_DIR> --output-on-failure)
    # Without Wine the tests under it are skipped, and so is this one: all that
    # ran passed, and some did not run.
    set_tests_properties(windows_programs PROPERTIES
      SKIP_REGULAR_EXPRESSION "100% tests passed.*The following tests did not run")
  else()
    if(KEYCOMP_MINGW_CXX)
      set(windows_reason "KEYCOMP_WINDOWS is off in this build, so it makes no Windows programs; cmake --workflow --preset windows builds and tests them")
    else()
      set(windows_reason "no Windows programs without the cross-compiler x86_64-w64-mingw32-g++-posix (apt-get install g++-mingw-w64-x86-64-posix)")
    endif()
    add_test(NAME windows_programs COMMAND sh -c "echo 'skipped: ${windows_reason}'; exit 77")
    set_tests_properties(windows_programs PROPERTIES SKIP_RETURN_CODE 77)
    message(STATUS "skipped here: windows_programs: ${windows_reason}")
  endif()
endif()

# The platform in memory, for the tests and the fuzzers alike.
if(KEYCOMP_TESTS OR KEYCOMP_FUZZ)
  add_subdirectory(tests/support)
endif()

if(KEYCOMP_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

# Install rules and the Debian package, once all programs are defined.
cmake_language(DEFER CALL include ${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)

if(KEYCOMP_FUZZ)
  enable_testing()
  add_subdirectory(fuzz)
endif()
