# One manual page as HTML for the Windows zip; references to the other pages
# link to their HTML files beside it. A page that says what only POSIX has
# sets the register `windows` to 0 (`.nr windows 0`) and keeps that text in
# `.el` branches: here the register is 1, so that the page says what
# Windows does instead.
#
# usage: cmake -DMANDOC=... -DPAGE=... -DOUTPUT=... -P manual_html.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${PAGE} text)
string(REGEX REPLACE "\n\\.nr windows 0\n" "\n.nr windows 1\n" text "${text}")
get_filename_component(name ${PAGE} NAME)
set(windows_page ${OUTPUT}.${name})
file(WRITE ${windows_page} "${text}")
execute_process(COMMAND ${MANDOC} -T html -O man=%N.html ${windows_page}
                OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
file(REMOVE ${windows_page})
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "mandoc -T html ${PAGE} failed")
endif()
