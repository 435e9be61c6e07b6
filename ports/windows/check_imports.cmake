# Fails unless the program imports from system DLLs alone, those every
# Windows has: a program that needs a DLL of the compiler's runtime
# (libstdc++, libgcc, winpthread) or of a newer C runtime does not start
# where that DLL is missing.
#
# usage: cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
set(system_dlls kernel32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
                OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${headers}")
if(NOT lines)
  message(FATAL_ERROR "${PROGRAM}: no import table found")
endif()
set(others "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls)
    list(APPEND others ${dll})
  endif()
endforeach()
if(others)
  message(FATAL_ERROR "${PROGRAM} imports from DLLs that not every Windows has: ${others}")
endif()
