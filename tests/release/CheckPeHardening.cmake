# Fails when a Windows program runs without ASLR or DEP.
cmake_minimum_required(VERSION 3.25)
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -P CheckPeHardening.cmake
# Windows moves a program (ASLR) only when its PE header says DYNAMIC_BASE
# and it keeps its relocations, and keeps its data from running (DEP) only
# when it says NX_COMPAT; a 64-bit program gets the whole 64-bit range of
# addresses only with HIGH_ENTROPY_VA. Programs linked from a third party's
# build system carry whatever that system asked the linker for.

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()

# The flags are listed one per line after the DllCharacteristics value.
if(NOT dump MATCHES "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)\n((\t+[A-Z_]+\n)*)")
  message(FATAL_ERROR "no DllCharacteristics in the header of ${PROGRAM}: the objdump output changed?")
endif()
string(REGEX MATCHALL "[A-Z_]+" flags "${CMAKE_MATCH_2}")
set(wanted DYNAMIC_BASE NX_COMPAT)
if(dump MATCHES "\nMagic[ \t]+020b")
  list(APPEND wanted HIGH_ENTROPY_VA)
endif()
set(missing "")
foreach(flag IN LISTS wanted)
  if(NOT flag IN_LIST flags)
    list(APPEND missing ${flag})
  endif()
endforeach()
# Without relocations the loader cannot move the program, whatever the flag says.
if(dump MATCHES "relocations stripped")
  list(APPEND missing "relocations (stripped)")
endif()
if(missing)
  message(FATAL_ERROR "${PROGRAM} lacks ${missing} (has: ${flags})")
endif()
message(STATUS "${PROGRAM}: ${flags}")
