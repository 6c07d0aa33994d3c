option(ORVALEN_BUILD_TESTS "Build the tests" ON)
option(ORVALEN_BUILD_BENCHMARKS "Build the benchmarks (native only)" OFF)
option(ORVALEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ORVALEN_FUZZ "Build the property checks as libFuzzer fuzzers (clang only)" OFF)
option(ORVALEN_STATIC_CONSOLE "Link orvalen-merge statically, as the Linux release carries it" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wpedantic)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports impossible overlaps in inlined std::u16string
  # concatenation at -O2 (its bug 105329); the warning carries no signal here.
  add_compile_options(-Wno-restrict)
endif()

if(ORVALEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Unicode everywhere, and an exe that needs none of the toolchain's DLLs.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0600)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
