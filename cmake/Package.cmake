# The Windows package: a ZIP with the program, the simulated ZARNAPI.dll, its
# example settings, a sample log and a README, made by CPack
# (scripts/package.sh makes both builds' ZIPs):
#   build/win64/package/ZarnAPI-Demo-<version>-win64.zip
#   build/win32/package/ZarnAPI-Demo-<version>-win32.zip
#
# The version is the program's own, read from the version block of the
# resource script, so the package can never name another.
set(zarn_rc ${PROJECT_SOURCE_DIR}/ui/ZarnDemo.rc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zarn_rc})
file(STRINGS ${zarn_rc} zarn_file_version REGEX "^[ \t]*FILEVERSION[ \t]")
if(NOT zarn_file_version MATCHES "([0-9]+)[ \t]*,[ \t]*([0-9]+)[ \t]*,[ \t]*([0-9]+)[ \t]*,[ \t]*([0-9]+)")
  message(FATAL_ERROR "No FILEVERSION in ${zarn_rc}")
endif()
set(ZARN_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZARN_BITS 32)
else()
  set(ZARN_BITS 64)
endif()

# The README in Windows line ends, with this build's version and width.
configure_file(${PROJECT_SOURCE_DIR}/package/README.txt.in
               ${CMAKE_BINARY_DIR}/package-files/README.txt @ONLY NEWLINE_STYLE CRLF)

install(PROGRAMS $<TARGET_FILE:ZarnDemo> $<TARGET_FILE:zarnapi_sim>
        DESTINATION . COMPONENT demo)
install(FILES ${PROJECT_SOURCE_DIR}/simulator/ZARNAPI.ini.example
        DESTINATION . RENAME ZARNAPI.ini COMPONENT demo)
install(FILES ${PROJECT_SOURCE_DIR}/simulator/tests/data/drive.log
              ${CMAKE_BINARY_DIR}/package-files/README.txt
        DESTINATION . COMPONENT demo)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME "ZarnAPI-Demo")
set(CPACK_PACKAGE_VENDOR "ZarnAPI Demo")
set(CPACK_PACKAGE_VERSION ${ZARN_VERSION})
# ZARN_PACKAGE_*: for the tests (include(CPack) leaves its own variables
# changed for the source package).
set(ZARN_PACKAGE_NAME "ZarnAPI-Demo-${ZARN_VERSION}-win${ZARN_BITS}")
set(ZARN_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/package/${ZARN_PACKAGE_NAME}.zip)
set(CPACK_PACKAGE_FILE_NAME ${ZARN_PACKAGE_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Only the demo's files: not GoogleTest's or any test's.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};demo;/")
include(CPack)
