# mingw-w64 build: static runtime so that nothing but our own DLL has to sit
# beside the programs; GoogleTest built from Debian's sources with this compiler.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
add_link_options(-static -static-libgcc -static-libstdc++)

# GoogleTest's sources: Debian's googletest package by default; any other
# checkout of them with -DZARN_GTEST_SOURCE_DIR=...
set(ZARN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build with the cross compiler")
if(NOT EXISTS ${ZARN_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${ZARN_GTEST_SOURCE_DIR} "
                      "(install Debian's googletest, or set ZARN_GTEST_SOURCE_DIR)")
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZARN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
