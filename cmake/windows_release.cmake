# The Windows build's release, in build/windows or <build>/windows of the
# host build: the programs tested under Wine (tests/windows) and packed as a
# zip that carries the DOS programs and the browser page in one file
# (keycomp.html) too. Built from the host build, it takes that build's DOS
# programs (KEYCOMP_DOS_BUILD) and site (KEYCOMP_SITE_BUILD, site/); on its
# own, it builds them, with the build machine's g++ and clang.
set(KEYCOMP_DOS_BUILD "" CACHE PATH "The host's DOS build, for a Windows build it makes")
if(KEYCOMP_DOS_BUILD)
  use_cross_build(dos ${KEYCOMP_DOS_BUILD})
else()
  find_program(KEYCOMP_HOST_CXX g++ REQUIRED)
  add_cross_build(dos dos.cmake -DCMAKE_CXX_COMPILER=${KEYCOMP_HOST_CXX})
endif()
# (Its build files in site-build: the site itself is made afresh in site.)
add_subdirectory(site ${CMAKE_BINARY_DIR}/site-build)
if(KEYCOMP_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()

# The Windows zip, cpack -G ZIP: keycomp-<version>-win64.zip, one folder of
# that name with the two programs, README.TXT, LICENSE.TXT, the example
# KEYS.TXT beside keycomp.exe (so that keycomp.exe run where it was unpacked
# compiles it), the other examples in examples\, the manual pages as HTML,
# the DOS programs with their manual in dos\, and the page in one file in
# page\. Its text files are in CR LF, their lines at most 79 characters
# (cmake/text_file.py).
install(TARGETS keycomp keydump RUNTIME DESTINATION .)
dos_release_files(dos_programs)
install(FILES ${dos_programs} DESTINATION dos)
# The browser page in a single file, in page\: keycomp.html beside the
# programs is keycomp.exe's manual.
if(TARGET web_site)
  get_target_property(site web_site BUILD_DIR)
  install(FILES ${site}/keycomp.html DESTINATION page)
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB examples RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.TXT)
set(text_files "")
foreach(pair "man/windows-readme.txt=README.TXT" "LICENSE=LICENSE.TXT" "examples/KEYS.TXT=KEYS.TXT"
             "man/dos-manual.txt=dos/KEYCOMP.TXT" ${examples})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair -1 name)
  set(text ${CMAKE_BINARY_DIR}/text/${name})
  get_filename_component(directory ${name} DIRECTORY)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/text/${directory}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/text_file.py
            ${CMAKE_SOURCE_DIR}/${source} ${text}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/cmake/text_file.py
    VERBATIM)
  install(FILES ${text} DESTINATION ./${directory})
  list(APPEND text_files ${text})
endforeach()
add_custom_target(text_files ALL DEPENDS ${text_files})

find_program(MANDOC mandoc)
if(MANDOC)
  set(html_pages "")
  foreach(page keycomp keydump)
    set(html ${CMAKE_BINARY_DIR}/man/${page}.html)
    add_custom_command(OUTPUT ${html}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC} -DPAGE=${CMAKE_SOURCE_DIR}/man/${page}.1
              -DOUTPUT=${html} -P ${CMAKE_SOURCE_DIR}/cmake/manual_html.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 ${CMAKE_SOURCE_DIR}/cmake/manual_html.cmake
      VERBATIM)
    list(APPEND html_pages ${html})
  endforeach()
  add_custom_target(manual_html ALL DEPENDS ${html_pages})
  install(FILES ${html_pages} DESTINATION .)
else()
  message(WARNING "mandoc not found: the zip will have no manual pages (apt-get install mandoc)")
endif()

set(CPACK_PACKAGE_NAME keycomp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME keycomp-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_KEYCOMP_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_date.cmake)
include(CPack)
