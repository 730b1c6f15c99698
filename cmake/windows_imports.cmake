# Installs into DESTINATION the DLLs that the programs and plugins FILES
# import, and those that these import in turn, as their import tables
# (OBJDUMP -p) name them: each one found in FOLDERS (Qt's, the compiler
# runtime's). A DLL found in none of them is one of Windows' own. When STRIP
# is given, the copies lose their symbols and debugging information.

cmake_policy(VERSION 3.25)

set(Queue ${FILES})
set(Seen)
while(Queue)
  list(POP_FRONT Queue File)
  execute_process(COMMAND ${OBJDUMP} -p ${File} OUTPUT_VARIABLE Dump RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${File}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" Lines "${Dump}")
  foreach(Line IN LISTS Lines)
    string(REGEX REPLACE "^DLL Name: " "" Name "${Line}")
    string(TOLOWER "${Name}" Key)
    if(Key IN_LIST Seen)
      continue()
    endif()
    list(APPEND Seen ${Key})
    foreach(Folder IN LISTS FOLDERS)
      if(EXISTS "${Folder}/${Name}")
        file(INSTALL "${Folder}/${Name}" DESTINATION "${DESTINATION}")
        if(STRIP)
          execute_process(COMMAND ${STRIP} --strip-unneeded "${DESTINATION}/${Name}" COMMAND_ERROR_IS_FATAL ANY)
        endif()
        list(APPEND Queue "${Folder}/${Name}")
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
