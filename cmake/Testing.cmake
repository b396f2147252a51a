# The portable code's tests run natively, and in the i686 build also under
# 32-bit Wine, so that they are checked where pointers and longs are 32 bits.
if(NOT WIN32 OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZARN_PORTABLE_TESTS ON)
else()
  set(ZARN_PORTABLE_TESTS OFF)
endif()

# zarn_add_gtest(target): registers a GoogleTest program with CTest.
# Natively each test case becomes a CTest test; under Wine one CTest test runs
# the whole program, since every start of a Windows program costs a Wine start.
# A cross build with no emulator to run its programs registers none.
function(zarn_add_gtest target)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  else()
    include(GoogleTest)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
