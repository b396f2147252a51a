# Makes the package with CPack, unpacks it into an empty folder, checks that
# it holds exactly the files a user is promised and puts the smoke test
# program beside them.
#   cmake -D CPACK=... -D CONFIG=.../CPackConfig.cmake -D ZIP=.../X.zip
#         -D UNPACKED=<folder> -D SMOKE_TEST=<program> -P UnpackPackage.cmake
execute_process(COMMAND ${CPACK} --config ${CONFIG}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS ${ZIP})
  message(FATAL_ERROR "cpack did not make ${ZIP}:\n${output}")
endif()

file(REMOVE_RECURSE ${UNPACKED})
file(MAKE_DIRECTORY ${UNPACKED})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${UNPACKED})

# The ZIP's one top folder is named as the ZIP.
get_filename_component(top ${ZIP} NAME)
string(REGEX REPLACE "\\.zip$" "" top "${top}")
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${UNPACKED} ${UNPACKED}/*)
set(expected "ZarnAPI Demo.exe" ZARNAPI.dll ZARNAPI.ini drive.log README.txt)
list(TRANSFORM expected PREPEND "${top}/")
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${ZIP} holds\n  ${found}\ninstead of\n  ${expected}")
endif()
file(SIZE ${ZIP} size)
message(STATUS "${ZIP}: ${size} bytes: ${found}")

file(COPY ${SMOKE_TEST} DESTINATION ${UNPACKED}/${top})
