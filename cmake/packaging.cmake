# Installing and packaging. Read at the end of the top directory, after
# every program has been defined, so that the rules see them all.
include(GNUInstallDirs)

install(TARGETS keycomp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/man/keycomp.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET keydump)
  install(TARGETS keydump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/man/keydump.1)
  install(FILES ${CMAKE_SOURCE_DIR}/man/keydump.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/examples/KEYS.TXT
              ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The MS-DOS programs, for DOSBox and the like.
if(KEYCOMP_DOS)
  install(FILES ${dos_programs} DESTINATION ${CMAKE_INSTALL_DATADIR}/keycomp/dos)
endif()

# cpack -G DEB: a Debian package of the above, its dependencies found by
# dpkg-shlibdeps.
set(KEYCOMP_MAINTAINER "keycomp maintainers <maintainers@keycomp.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME keycomp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KEYCOMP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION "keycomp compiles the keyboard macro definitions of KEYS.TXT, in which
each definition names one PC key, optionally with shift, ctrl or alt, and
the lines of text it stands for, into the binary KEYS.MAC that macro
players read. It stops with a precise message at the first fault and never
leaves KEYS.MAC half-written.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
