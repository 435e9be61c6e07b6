# The Windows zip, cpack -G ZIP: keycomp-<version>-win64.zip with the two
# programs, the README, the licence, the example, the manual pages as HTML
# and the DOS programs in dos/, in one folder of that name.
install(TARGETS keycomp keydump RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
# The MS-DOS programs, for DOSBox, in a folder of their own.
install(FILES ${dos_programs} DESTINATION dos)
install(FILES ${CMAKE_SOURCE_DIR}/examples/KEYS.TXT DESTINATION examples)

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
include(CPack)
