# libFuzzer targets. Each CTest run fuzzes for ZARN_FUZZ_SECONDS over a copy of
# the target's committed seeds (corpus/<name> beside its CMakeLists.txt) in the
# build folder, so new inputs never land in the sources.
set(ZARN_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz test runs under CTest")

# zarn_add_fuzzer(name source library...): the harness, linked with the code
# under test (compiled with -fsanitize=fuzzer-no-link, so that libFuzzer is
# guided by its branches), and its two CTest tests.
function(zarn_add_fuzzer name source)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN})
  zarn_warnings(${name})

  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  add_test(NAME ${name}_corpus
           COMMAND ${CMAKE_COMMAND} -E copy_directory ${seeds} ${corpus})
  set_tests_properties(${name}_corpus PROPERTIES FIXTURES_SETUP ${name}_corpus)
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${ZARN_FUZZ_SECONDS} -runs=5000000
                   -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${corpus}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name}_corpus TIMEOUT 120)
endfunction()
