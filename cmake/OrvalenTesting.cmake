# GoogleTest: the system's on the native build, built from the Debian sources
# for the cross build (they are the same release).
if(ORVALEN_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()

# orvalen_wine_test(<test>)
# For a CTest test that runs a test program under Wine, where one CTest test
# covers many test cases. It shows as skipped when cases were skipped and
# none failed (the line that tests/support/TestMain.cpp prints), and it runs
# in the locale whose code pages and separators the tests expect (ANSI 1252,
# OEM 437, "/" and ":"), whatever the caller's locale. Set further
# ENVIRONMENT entries with APPEND, after this call: later entries win.
function(orvalen_wine_test test)
  set_property(TEST ${test} APPEND PROPERTY LABELS wine)
  set_property(TEST ${test} PROPERTY SKIP_REGULAR_EXPRESSION "Skipped [0-9]+ of [0-9]+ tests?, none failed")
  set_property(TEST ${test} PROPERTY ENVIRONMENT LANG=C.UTF-8 LC_ALL=C.UTF-8)
  set_property(TEST ${test} PROPERTY ENVIRONMENT_MODIFICATION LANGUAGE=unset:)
endfunction()

# orvalen_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Natively every test case is its own CTest test. Under Wine a process start
# costs about a second, so there the whole executable is one CTest test.
function(orvalen_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvalen_test_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
    orvalen_wine_test(${name})
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS "native;${ARG_LABELS}")
  endif()
endfunction()
