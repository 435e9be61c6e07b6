# One manual page as HTML; references to the other pages link to their
# HTML files beside it.
#
# usage: cmake -DMANDOC=... -DPAGE=... -DOUTPUT=... -P manual_html.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${MANDOC} -T html -O man=%N.html ${PAGE}
                OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "mandoc -T html ${PAGE} failed")
endif()
