# The Windows programs, keycomp.exe and keydump.exe, over the libraries of
# src/CMakeLists.txt, at the top of the build tree.
add_executable(keycomp ${CMAKE_CURRENT_SOURCE_DIR}/keycomp/main.cpp)
target_link_libraries(keycomp PRIVATE keycomp_compiler keycomp_program keycomp_platform)

add_executable(keydump ${CMAKE_CURRENT_SOURCE_DIR}/keydump/main.cpp)
target_link_libraries(keydump PRIVATE keydump_core keycomp_program keycomp_platform)
target_compile_definitions(keydump PRIVATE KEYDUMP_VERSION="${PROJECT_VERSION}")

set_target_properties(keycomp keydump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(KEYCOMP_STATIC)
  target_link_options(keycomp PRIVATE -static)
  target_link_options(keydump PRIVATE -static)
endif()

# What Windows adds: the helpers that the services share and the byte
# search that the C library lacks, the start that hands main its arguments
# in UTF-8 (wmain, -municode), and a check after each link that the program
# imports from system DLLs alone.
target_sources(keycomp_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/win32.cpp
               ${CMAKE_CURRENT_LIST_DIR}/byte_search.cpp)

foreach(program keycomp keydump)
  target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/start.cpp)
  target_link_options(${program} PRIVATE -municode)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${program}>
            -P ${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake
    VERBATIM)
endforeach()
