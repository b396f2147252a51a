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

# How long a program that drives the running demo from outside waits for any
# one effect before it fails saying what did not come. The dialog polls on a
# real 100 ms timer, so these waits are on real time; only a broken program
# keeps one waiting this long. The one value for the walk of tests/support
# (C++: kPatienceMs) and the python-can tests of tests/process (environment
# ZARN_PATIENCE_SECONDS).
set(ZARN_PATIENCE_SECONDS 30 CACHE STRING
    "Seconds a test or tool driving the running demo waits for one effect")
