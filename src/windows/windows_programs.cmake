# The Windows programs, keycomp.exe and keydump.exe: the same programs as
# on POSIX, over the libraries of src/CMakeLists.txt, at the top of the
# build tree.
# keydump reads /M and /? too, as Windows users type them.
set(keydump_syntax ${CMAKE_CURRENT_SOURCE_DIR}/keydump/windows_syntax.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/keydump/switches.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/../posix/posix_programs.cmake)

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
