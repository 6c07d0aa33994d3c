# Fails when a Windows program imports a function that Windows Vista lacks.
cmake_minimum_required(VERSION 3.25)
#   cmake -DOBJDUMP=<objdump> -DCC=<mingw-w64 compiler> -DPROGRAM=<exe> -DWORK=<folder> -P CheckVistaImports.cmake
# A program that imports one function the system lacks does not start at all
# ("The procedure entry point ... could not be located"), so every imported
# function counts, also those of code the program only links (ffmpeg's, the
# runtime's start-up code). The reference is mingw-w64's own headers with
# _WIN32_WINNT at Vista: they declare a function only for the Windows version
# that brought it (GetTickCount64 from Vista on, the K32 forms of the psapi
# functions never, they are macros from Windows 7 on). Every imported function
# of the Windows API DLLs must be declared there. msvcrt.dll is left out: it
# is the C runtime, whose headers do not follow _WIN32_WINNT.

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()

# The import tables: "DLL Name: X", then one line per function with its hint.
string(REPLACE "\n" ";" lines "${dump}")
set(dll "")
set(functions "")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    string(STRIP "${dll}" dll)
  elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([A-Za-z_][A-Za-z0-9_]*)$")
    if(NOT dll STREQUAL "msvcrt.dll")
      list(APPEND functions ${CMAKE_MATCH_1})
    endif()
  elseif(line MATCHES "^$")
    set(dll "")
  endif()
endforeach()
list(REMOVE_DUPLICATES functions)
list(LENGTH functions count)
if(count EQUAL 0)
  message(FATAL_ERROR "no imported function found in ${PROGRAM}: the objdump output changed?")
endif()

set(probe "#include <winsock2.h>\n#include <ws2tcpip.h>\n#include <windows.h>\n#include <olectl.h>\n#include <winternl.h>\n#include <commctrl.h>\n#include <shlobj.h>\n#include <shlwapi.h>\n#include <psapi.h>\n#include <bcrypt.h>\n\n")
string(APPEND probe "void *const imported[] = {\n")
foreach(function IN LISTS functions)
  string(APPEND probe "  (void *)&${function},\n")
endforeach()
string(APPEND probe "};\n")
get_filename_component(name ${PROGRAM} NAME_WE)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/${name}-imports.c "${probe}")
execute_process(
  COMMAND ${CC} -x c -std=gnu11 -D_WIN32_WINNT=0x0600 -DWINVER=0x0600 -Werror=implicit-function-declaration
          -fsyntax-only ${WORK}/${name}-imports.c
  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  # gcc quotes the name in the locale's quotation marks.
  string(REGEX MATCHALL "[A-Za-z0-9_]+[^A-Za-z0-9_ ]* undeclared" missing "${errors}")
  list(TRANSFORM missing REPLACE "[^A-Za-z0-9_]* undeclared" "")
  message(FATAL_ERROR "${PROGRAM} imports functions that Windows Vista does not have: ${missing}\n${errors}")
endif()
message(STATUS "${count} imported functions of ${PROGRAM}, all present on Windows Vista")
