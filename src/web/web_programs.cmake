# The programs as WebAssembly modules, keycomp.wasm and keydump.wasm, and
# the page's site around them: the programs over the same libraries as
# everywhere, each under its web entry (web_entry.cpp in the program's
# folder), which exports what the page and Node call.
target_link_libraries(keycomp_platform PRIVATE keycomp_freestanding)
# Each module is optimised whole at link time.
target_compile_options(keycomp_freestanding INTERFACE -flto)
target_link_options(keycomp_freestanding INTERFACE -flto)
set(web_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(keycomp ${CMAKE_CURRENT_SOURCE_DIR}/keycomp/web_entry.cpp ${web_dir}/byte_search.cpp)
target_link_libraries(keycomp PRIVATE keycomp_compiler keycomp_program keycomp_platform
                      keycomp_freestanding)

add_executable(keydump ${CMAKE_CURRENT_SOURCE_DIR}/keydump/web_entry.cpp ${web_dir}/byte_search.cpp)
target_link_libraries(keydump PRIVATE keydump_core keycomp_platform keycomp_freestanding)

# One instance of each module serves run after run: a run that ends
# through the import exit leaves the stack pointer where that run stood,
# and JavaScript puts it back before the next. Exporting a global that
# changes takes that feature of WebAssembly, which every browser has.
target_compile_options(keycomp_freestanding INTERFACE -mmutable-globals)
foreach(program keycomp keydump)
  target_link_options(${program} PRIVATE -Wl,--export=__stack_pointer)
endforeach()

set_target_properties(keycomp keydump PROPERTIES
  SUFFIX .wasm
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Binaryen's optimiser, where it is installed, takes a fifth off each
# module and strips its names and sections of notes.
find_program(KEYCOMP_WASM_OPT wasm-opt)
if(KEYCOMP_WASM_OPT)
  foreach(program keycomp keydump)
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND ${KEYCOMP_WASM_OPT} -Oz --strip-debug --strip-producers --strip-target-features
              $<TARGET_FILE:${program}> -o $<TARGET_FILE:${program}>
      VERBATIM)
  endforeach()
endif()
