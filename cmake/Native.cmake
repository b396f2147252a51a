# Native build: sanitizers for everything we compile, GoogleTest and Google
# Benchmark from the system, libFuzzer when the compiler is clang.
option(ZARN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(ZARN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(GTest REQUIRED)
find_package(benchmark QUIET)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ZARN_FUZZ ON)
  include(${CMAKE_CURRENT_LIST_DIR}/Fuzzing.cmake)
else()
  set(ZARN_FUZZ OFF)
endif()
