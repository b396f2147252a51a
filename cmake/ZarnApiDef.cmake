# zarn_api_def(target LIBRARY name [WITHOUT function...] [NAMED symbol...])
# Links `target` with a .def made at build time from zarnapi/ZarnApiFunctions.inc:
# every function of the list by its ordinal only (NONAME), as the device's
# library exports them, except those named after WITHOUT (Open, ...); then the
# symbols after NAMED, exported by name. 32-bit builds bind the undecorated
# names of the .def to the __stdcall symbols (_ZARNDLL_Init@4 ...).
set(ZARN_API_FUNCTION_LIST ${CMAKE_CURRENT_LIST_DIR}/../zarnapi/ZarnApiFunctions.inc)
set(ZARN_API_DEF_WRITER ${CMAKE_CURRENT_LIST_DIR}/WriteZarnApiDef.cmake)

function(zarn_api_def target)
  cmake_parse_arguments(arg "" "LIBRARY" "WITHOUT;NAMED" ${ARGN})
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  string(REPLACE ";" "," without "${arg_WITHOUT}")
  string(REPLACE ";" "," named "${arg_NAMED}")
  add_custom_command(OUTPUT ${def}
    COMMAND ${CMAKE_COMMAND} -DLIST=${ZARN_API_FUNCTION_LIST} -DOUTPUT=${def}
            -DLIBRARY=${arg_LIBRARY} "-DWITHOUT=${without}" "-DNAMED=${named}"
            -P ${ZARN_API_DEF_WRITER}
    DEPENDS ${ZARN_API_FUNCTION_LIST} ${ZARN_API_DEF_WRITER}
    COMMENT "Writing ${target}.def from zarnapi/ZarnApiFunctions.inc"
    VERBATIM)
  target_sources(${target} PRIVATE ${def})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
endfunction()
