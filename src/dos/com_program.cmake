# add_com_program(NAME [COMMAND_LINE] [STACK bytes] MEMORY_MESSAGE text
#                 SOURCES...): NAME.COM, a flat MS-DOS .COM image, in the top
# of the build tree, from the DOS start and the sources; NAME.elf and
# NAME.map beside it show what takes the bytes.
#
# What the start does for the program, which is the program's own:
#   COMMAND_LINE    main(argc, argv) gets the command tail split into words
#                   (command_tail.h), argv[0] NAME; without it, main gets
#                   argc 0 and the tail is not read
#   STACK           the stack's size, 2,048 bytes when not given
#   MEMORY_MESSAGE  what the start prints, with CR LF, on standard error
#                   when DOS gives the program too little memory for its
#                   image, data and stack; the exit status is then 1. A
#                   text without quotes or backslashes.
#
# The build fails when the code before the processor check needs more than
# an 8086 (check_8086.py). Link the libraries it needs to NAME.elf. The
# flags of 16-bit real mode come from cmake/dos.cmake.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(keycomp_dos_python ${Python3_EXECUTABLE} CACHE INTERNAL "Python for the checks of the DOS build")

function(add_com_program name)
  cmake_parse_arguments(PARSE_ARGV 1 com "COMMAND_LINE" "STACK;MEMORY_MESSAGE" "")
  if(NOT com_MEMORY_MESSAGE)
    message(FATAL_ERROR "add_com_program(${name}): no MEMORY_MESSAGE")
  endif()
  set(dos_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  # The start is assembly that calls main: it stays out of the link-time
  # optimisation, which cannot see that call.
  set_source_files_properties(${dos_dir}/start.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
  add_executable(${name}.elf ${dos_dir}/start.cpp ${com_UNPARSED_ARGUMENTS})
  target_include_directories(${name}.elf PRIVATE ${dos_dir}/..)
  target_link_libraries(${name}.elf PRIVATE keycomp_freestanding)
  target_compile_definitions(${name}.elf PRIVATE
    DOS_MEMORY_MESSAGE="${com_MEMORY_MESSAGE}")
  if(com_COMMAND_LINE)
    target_sources(${name}.elf PRIVATE ${dos_dir}/arguments.cpp ${dos_dir}/command_tail.cpp)
    target_compile_definitions(${name}.elf PRIVATE
      DOS_COMMAND_LINE DOS_PROGRAM_NAME="${name}")
  endif()
  if(com_STACK)
    target_link_options(${name}.elf PRIVATE -Wl,--defsym=dos_stack_size=${com_STACK})
  endif()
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
