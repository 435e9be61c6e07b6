# The MS-DOS programs, KEYCOMP.COM, KEYDUMP.COM and KEYPLAY.COM, over the
# libraries of src/CMakeLists.txt, and the report of their sizes.

# Beneath DOS there is no hosted library at all: the layer is freestanding
# too.
target_link_libraries(keycomp_platform PRIVATE keycomp_freestanding)

# Each program is optimised whole at link time; the sources that must stay
# out of it say -fno-lto, which comes after this.
target_compile_options(keycomp_freestanding INTERFACE -flto)
target_link_options(keycomp_freestanding INTERFACE -flto)

include(${CMAKE_CURRENT_LIST_DIR}/com_program.cmake)
set(src ${CMAKE_CURRENT_LIST_DIR}/..)

# byte_search: the searches and the move that the KEYS.TXT reader asks for. A
# source of the program itself, since its calls appear only at link time.
# KEYCOMP.COM reads no command line; its message for too little memory is
# the compiler's for a block it cannot have, since then it cannot.
add_com_program(KEYCOMP MEMORY_MESSAGE "Unable to allocate keystroke buffer"
                ${src}/keycomp/main.cpp ${src}/dos/byte_search.cpp)
target_link_libraries(KEYCOMP.elf PRIVATE keycomp_compiler keycomp_program keycomp_platform)

# KEYDUMP.COM: keydump's main with the DOS syntax of its command line (/M
# and /? as DOS users type them, dos_syntax.cpp), on a stack twice the
# default for the drawing of the keyboard.
add_com_program(KEYDUMP COMMAND_LINE STACK 4096 MEMORY_MESSAGE "keydump: not enough memory"
                ${src}/keydump/main.cpp ${src}/keydump/dos_syntax.cpp
                ${src}/keydump/switches.cpp)
target_compile_definitions(KEYDUMP.elf PRIVATE KEYDUMP_VERSION="${PROJECT_VERSION}")
target_link_libraries(KEYDUMP.elf PRIVATE keydump_core keycomp_program keycomp_platform)
# Its drawing of the keyboard fits a screen of 25 rows with the prompt.
target_compile_definitions(keydump_core PRIVATE KEY_MAP_25_ROWS)

# The resident services (platform/resident.h) and the far memory they
# reach. The resident part is assembly that the start of the load moves
# and the link places: it stays out of the link-time optimisation.
add_library(keycomp_resident STATIC ${src}/dos/resident.cpp ${src}/dos/resident.S
            ${src}/dos/far_memory.cpp)
target_include_directories(keycomp_resident PUBLIC ${src})
target_link_libraries(keycomp_resident PRIVATE keycomp_freestanding)
set_source_files_properties(${src}/dos/resident.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
# The handlers and the loader's resident routines: preprocessed assembly,
# through the compiler of the rest, for the headers it shares with C++.
set_source_files_properties(${src}/dos/resident.S PROPERTIES
  LANGUAGE CXX COMPILE_OPTIONS "-x;assembler-with-cpp;-fno-lto")
# Their shared numbers, resident_offsets.h: resident_layout.h compiled to
# assembly only, whose markers resident_offsets.py writes as #defines; it
# fails when the layout of a copy changed but not its number.
add_library(resident_offsets OBJECT ${src}/dos/resident_offsets.cpp)
target_include_directories(resident_offsets PRIVATE ${src})
target_link_libraries(resident_offsets PRIVATE keycomp_freestanding)
set_source_files_properties(${src}/dos/resident_offsets.cpp PROPERTIES COMPILE_OPTIONS "-S;-fno-lto")
set(resident_offsets_h ${CMAKE_CURRENT_BINARY_DIR}/generated/resident_offsets.h)
add_custom_command(OUTPUT ${resident_offsets_h}
  COMMAND Python3::Interpreter ${src}/dos/resident_offsets.py
          $<TARGET_OBJECTS:resident_offsets> ${resident_offsets_h}
  DEPENDS ${src}/dos/resident_offsets.py resident_offsets $<TARGET_OBJECTS:resident_offsets>
  VERBATIM)
target_sources(keycomp_resident PRIVATE ${resident_offsets_h})
target_include_directories(keycomp_resident PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

# KEYPLAY.COM, the player: it checks the file with keydump's checker. Its
# resident part is addressed where it runs, over the start of the loader,
# which it overwrites once the loader is done with it (com.ld checks that
# it spares the code that moves it).
add_com_program(KEYPLAY COMMAND_LINE MEMORY_MESSAGE "keyplay: not enough memory"
                ${src}/keyplay/main.cpp)
target_link_libraries(KEYPLAY.elf PRIVATE keyplay_core keycomp_program keycomp_resident
                      keycomp_platform)
target_link_options(KEYPLAY.elf PRIVATE -Wl,--no-check-sections)

# The most bytes each .COM file may take, and the block each asks DOS for
# besides (KEYCOMP.COM's text area). The report fails when a program is
# larger.
set(keycomp_com_target 4096 16384)
set(keydump_com_target 8192 0)
set(keyplay_com_target 8192 0)
set(size_report_commands "")
foreach(program KEYCOMP KEYDUMP KEYPLAY)
  string(TOLOWER ${program} lower)
  list(APPEND size_report_commands
    COMMAND Python3::Interpreter ${src}/dos/size_report.py ${CMAKE_BINARY_DIR}/${program}.elf
            ${CMAKE_BINARY_DIR}/${program}.COM ${${lower}_com_target})
endforeach()
add_custom_target(size_report ${size_report_commands}
  DEPENDS KEYCOMP.elf KEYDUMP.elf KEYPLAY.elf
  VERBATIM USES_TERMINAL)
