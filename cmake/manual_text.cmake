# Formats the manual page PAGE as plain text for Windows into TEXT: groff
# (GROFF) with the register windows set, no overstriking or escape
# sequences, lines ending in CR LF, a UTF-8 byte-order mark first.
#
#   cmake -DGROFF=groff -DPAGE=kavelin.1 -DTEXT=kavelin.txt -P manual_text.cmake

execute_process(
  COMMAND ${GROFF} -man -Tutf8 -rwindows=1 -rHY=0 -ww -P-cbou ${PAGE}
  OUTPUT_VARIABLE Text
  ERROR_VARIABLE Warnings
  RESULT_VARIABLE Status)
if(NOT Status EQUAL 0 OR NOT Warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE} does not format cleanly: ${Warnings}")
endif()
string(REPLACE "\n" "\r\n" Text "${Text}")
string(ASCII 239 187 191 Mark)
file(WRITE ${TEXT} "${Mark}${Text}")
