# Fails when a Windows program could take a DLL from its own folder.
cmake_minimum_required(VERSION 3.25)
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -P CheckSystemImports.cmake
# The program runs from wherever it was unpacked, often a Downloads folder,
# and Windows looks for a DLL in the program's folder first unless it is one
# of the system's known DLLs, which are always mapped from the system folder.
# The toolchain's runtime DLLs (libstdc++, libgcc, libwinpthread) must be
# linked in statically.

# Known DLLs on every Windows from Vista to 10.
set(known_dlls
  advapi32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll
  user32.dll)
# The kernel maps ntdll.dll into every process before anything is searched.
set(always_loaded ntdll.dll)
# The manifest binds comctl32.dll to the side-by-side common controls 6,
# which the loader takes from the system's assembly store.
set(side_by_side comctl32.dll)
# DLLs that the program loads at run time from the system folder only
# (LoadSystemLibrary), never by the search order.
set(system_folder_loads version.dll)
# Names the 32-bit runtime's start-up code only looks up among the modules
# already loaded (GetModuleHandle, and LoadLibrary only once that found one,
# to hold it): a shared libgcc that some other DLL brought in.
set(loaded_module_lookups libgcc_s_dw2-1.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
  OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no imported DLL found in ${PROGRAM}: the objdump output changed?")
endif()
set(imports "")
set(unsafe "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND imports ${dll})
  if(dll IN_LIST known_dlls)
    message(STATUS "imports ${dll}: a known DLL")
  elseif(dll IN_LIST always_loaded)
    message(STATUS "imports ${dll}: mapped into every process first")
  elseif(dll IN_LIST side_by_side)
    message(STATUS "imports ${dll}: the side-by-side assembly of the manifest")
  else()
    list(APPEND unsafe ${dll})
  endif()
endforeach()
if(unsafe)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that Windows looks for in the program's folder first: ${unsafe}")
endif()

# Every DLL name in the program's text, ANSI or UTF-16, is a name that it, or
# the runtime linked into it, may hand to LoadLibrary or GetModuleHandle.
file(STRINGS ${PROGRAM} ansi_names REGEX "[A-Za-z0-9_.-]+\\.[dD][lL][lL]")
file(STRINGS ${PROGRAM} wide_names ENCODING UTF-16LE REGEX "[A-Za-z0-9_.-]+\\.[dD][lL][lL]")
set(named "")
foreach(text IN LISTS ansi_names wide_names)
  string(REGEX MATCHALL "[A-Za-z0-9_.-]+\\.[dD][lL][lL]" names "${text}")
  foreach(name IN LISTS names)
    string(TOLOWER "${name}" name)
    # A byte before a string can pass for a letter ("ekernel32.dll" in a
    # 32-bit build): a name that ends in a listed one is that one.
    foreach(listed IN LISTS known_dlls always_loaded system_folder_loads loaded_module_lookups)
      string(LENGTH "${name}" name_length)
      string(LENGTH "${listed}" listed_length)
      if(name_length GREATER listed_length)
        math(EXPR start "${name_length} - ${listed_length}")
        string(SUBSTRING "${name}" ${start} -1 tail)
        if(tail STREQUAL listed)
          set(name ${listed})
        endif()
      endif()
    endforeach()
    list(APPEND named ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES named)
foreach(dll IN LISTS named)
  if(dll IN_LIST imports)
    continue()
  elseif(dll IN_LIST known_dlls OR dll IN_LIST always_loaded)
    message(STATUS "names ${dll}: a known DLL, loaded from the system folder whatever the search order")
  elseif(dll IN_LIST system_folder_loads)
    message(STATUS "loads ${dll} at run time, from the system folder only")
  elseif(dll IN_LIST loaded_module_lookups)
    message(STATUS "names ${dll}: looked up among the loaded modules only, never searched for")
  else()
    list(APPEND unsafe ${dll})
  endif()
endforeach()
if(unsafe)
  message(FATAL_ERROR "${PROGRAM} names DLLs that it may load at run time by the search order: ${unsafe}")
endif()
