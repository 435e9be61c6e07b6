# add_com_program(NAME SOURCES...): NAME.COM, a flat MS-DOS .COM image, in
# the top of the build tree, from the DOS start and the sources; NAME.elf and
# NAME.map beside it show what takes the bytes. The build fails when the code
# before the processor check needs more than an 8086 (check_8086.py). Link the libraries it needs
# to NAME.elf. The flags of 16-bit real mode come from cmake/dos.cmake.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(keycomp_dos_python ${Python3_EXECUTABLE} CACHE INTERNAL "Python for the checks of the DOS build")

function(add_com_program name)
  set(dos_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  # The start is assembly that calls main: it stays out of the link-time
  # optimisation, which cannot see that call.
  set_source_files_properties(${dos_dir}/start.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
  add_executable(${name}.elf ${dos_dir}/start.cpp ${ARGN})
  target_include_directories(${name}.elf PRIVATE ${dos_dir}/..)
  target_link_libraries(${name}.elf PRIVATE keycomp_freestanding)
  target_link_options(${name}.elf PRIVATE
    -nostdlib -static -no-pie
    -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments
    -Wl,-T,${dos_dir}/com.ld
    -Wl,-Map,${CMAKE_BINARY_DIR}/${name}.map)
  set_target_properties(${name}.elf PROPERTIES
    LINK_DEPENDS ${dos_dir}/com.ld
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_custom_command(TARGET ${name}.elf POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}.elf> ${CMAKE_BINARY_DIR}/${name}.COM
    COMMAND ${keycomp_dos_python} ${dos_dir}/check_8086.py $<TARGET_FILE:${name}.elf>
    VERBATIM)
endfunction()
