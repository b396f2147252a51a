# zarn_add_gtest(target): registers a GoogleTest program with CTest.
# Natively each test case becomes a CTest test; under Wine one CTest test runs
# the whole program, since every start of a Windows program costs a Wine start.
function(zarn_add_gtest target)
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  else()
    include(GoogleTest)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
