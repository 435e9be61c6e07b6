# The browser page, a static site in <build>/site: the page's own files,
# keycomp.wasm and keydump.wasm from <build>/web, the examples, the
# DOS programs to download and to try, and the DOS emulator's files, copied
# from the npm package `emulators` (`npm ci --prefix src/web`; without it
# the page has no DOS to try, and says so).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(web_site_dir ${CMAKE_BINARY_DIR}/site)
set(web_site_depends keycomp_web)
if(TARGET keycomp_dos)
  list(APPEND web_site_depends keycomp_dos)
endif()
add_custom_target(web_site ALL
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_site.py ${web_site_dir}
          ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/web ${dos_dir}
          ${CMAKE_SOURCE_DIR}/examples ${PROJECT_VERSION}
  DEPENDS ${web_site_depends}
  VERBATIM)
