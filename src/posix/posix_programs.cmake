# The POSIX programs, keycomp and keydump, over the libraries of
# src/CMakeLists.txt, at the top of the build tree: build/<preset>/keycomp.
add_executable(keycomp ${CMAKE_CURRENT_SOURCE_DIR}/keycomp/main.cpp)
target_link_libraries(keycomp PRIVATE keycomp_compiler keycomp_program keycomp_platform)

# keydump's command line is POSIX's, unless the programs file of the
# system that includes this one gives its own (Windows).
if(NOT keydump_syntax)
  set(keydump_syntax ${CMAKE_CURRENT_SOURCE_DIR}/keydump/posix_syntax.cpp)
endif()
add_executable(keydump ${CMAKE_CURRENT_SOURCE_DIR}/keydump/main.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/keydump/hosted.cpp ${keydump_syntax})
target_link_libraries(keydump PRIVATE keydump_core keycomp_program keycomp_platform)
target_compile_definitions(keydump PRIVATE KEYDUMP_VERSION="${PROJECT_VERSION}")

set_target_properties(keycomp keydump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(KEYCOMP_STATIC)
  target_link_options(keycomp PRIVATE -static)
  target_link_options(keydump PRIVATE -static)
endif()
