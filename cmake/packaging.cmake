# Installing and packaging. Read at the end of the top directory, after
# every program has been defined, so that the rules see them all.
include(GNUInstallDirs)

# The manual pages go in compressed, as man reads them and Debian expects:
# gzip -n keeps no name or time, so the same page gives the same bytes.
find_program(GZIP gzip REQUIRED)
set(compressed "")
foreach(source man/keycomp.1 man/keydump.1 cmake/debian/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
    COMMAND sh -c "${GZIP} -9 -n -c \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/${source} ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(compressed_pages ALL DEPENDS ${compressed})
list(POP_BACK compressed changelog)

install(TARGETS keycomp keydump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Without the compilers' notes (.comment), which no one runs or reads.
if(CMAKE_OBJCOPY)
  foreach(program keycomp keydump)
    install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documents: the README, the manual of the MS-DOS programs, the
# examples, the licence in the machine-readable form Debian reads, and the
# package's changelog.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/man/dos-manual.txt
              ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The browser page in a single file, to open from disk.
if(KEYCOMP_WEB)
  get_target_property(site web_site BUILD_DIR)
  install(FILES ${site}/keycomp.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The MS-DOS programs, for DOSBox and the like.
if(KEYCOMP_DOS)
  dos_release_files(dos_programs)
  install(FILES ${dos_programs} DESTINATION ${CMAKE_INSTALL_DATADIR}/keycomp/dos)
endif()

# The Debian package (the deb workflow): the above, its dependencies found
# by dpkg-shlibdeps. Its dates come from the last commit, as
# SOURCE_DATE_EPOCH gives them (cmake/package_date.cmake).
set(KEYCOMP_MAINTAINER "keycomp maintainers <maintainers@keycomp.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME keycomp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard macros for MS-DOS: compiler, checker and player")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KEYCOMP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION "keycomp compiles the keyboard macro definitions of KEYS.TXT into the
binary KEYS.MAC: each definition names one key of the PC keyboard,
optionally with shift, ctrl or alt, and the lines of text it types.
KEYPLAY.COM, a resident MS-DOS program, makes each defined key type its
text; keydump checks a KEYS.MAC, writes it back as KEYS.TXT, or draws the
keyboard with the keys it defines.
.
The package holds keycomp and keydump, their manual pages, the MS-DOS
programs KEYCOMP.COM, KEYDUMP.COM and KEYPLAY.COM for DOSBox and the like,
with their manual, and keycomp.html, keycomp in a web page of one file.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
set(CPACK_KEYCOMP_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_date.cmake)
include(CPack)

# Every release file in one folder (the dist workflow): the .deb and the
# Windows zip, each made by cpack from its build, the DOS zip and image, the
# site as a zip, the single-file page where the site build makes one, the
# source, and SHA256SUMS (cmake/dist.py). Not part of all: the workflow
# builds it after every test has passed.
option(KEYCOMP_DIST "Define the dist target: every release file in KEYCOMP_DIST_DIR" OFF)
set(KEYCOMP_DIST_DIR ${CMAKE_BINARY_DIR}/dist CACHE PATH "Where the dist target writes the release files")
if(KEYCOMP_DIST)
  foreach(part DOS WINDOWS WEB TESTS)
    if(NOT KEYCOMP_${part})
      message(FATAL_ERROR "a release has every part: KEYCOMP_${part} is off; the cross-compilers are "
                          "g++-mingw-w64-x86-64-posix, clang and lld (apt-get install)")
    endif()
  endforeach()
  set(packages ${CMAKE_BINARY_DIR}/dist-packages)
  set(deb ${packages}/${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_amd64.deb)
  set(windows_zip ${packages}/keycomp-${PROJECT_VERSION}-win64.zip)
  # cpack, on its own, gets no share of this make's jobs.
  set(alone ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${packages}
    COMMAND ${alone} ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
            -G DEB -B ${packages}
    COMMAND ${alone} ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/windows/CPackConfig.cmake
            -G ZIP -B ${packages}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/dist.py ${PROJECT_VERSION}
            ${CMAKE_SOURCE_DIR} ${KEYCOMP_DIST_DIR} ${site} ${deb} ${windows_zip}
            ${CMAKE_BINARY_DIR}/keycomp-${PROJECT_VERSION}-dos.zip
            ${CMAKE_BINARY_DIR}/keycomp-${PROJECT_VERSION}.img
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/dist.py
    VERBATIM USES_TERMINAL)
  add_dependencies(dist keycomp keydump compressed_pages dos_package web_site keycomp_windows)
endif()
