# keycomp.wasm and keydump.wasm, built with Debian's clang for wasm32 and
# its lld in <build>/web, and the browser page around them in <build>/site
# (src/web/site.cmake), whose keycomp.html, the page in a single file, the
# packages carry. Without the compiler or the linker they are left out, and
# the tests of the page say so; a build that asks for them (KEYCOMP_WEB=ON,
# as the package presets do) stops here instead.
find_program(KEYCOMP_WASM_CXX clang++-14)
find_program(KEYCOMP_WASM_LD wasm-ld)
if(KEYCOMP_WASM_CXX AND KEYCOMP_WASM_LD)
  set(web_default ON)
else()
  set(web_default OFF)
endif()
option(KEYCOMP_WEB "Build keycomp.wasm, keydump.wasm and the browser page too" ${web_default})
if(KEYCOMP_WEB)
  if(NOT KEYCOMP_WASM_CXX OR NOT KEYCOMP_WASM_LD)
    message(FATAL_ERROR "KEYCOMP_WEB is on, but clang++-14 or wasm-ld is missing: the page and "
                        "its keycomp.html need clang and lld (apt-get install clang lld binaryen)")
  endif()
  add_cross_build(web wasm.cmake -DCMAKE_CXX_COMPILER=${KEYCOMP_WASM_CXX})
  include(${CMAKE_SOURCE_DIR}/src/web/site.cmake)
endif()
