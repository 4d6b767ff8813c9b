# Writes OUTPUT, the header that gives the program and its web engine module
# one build mark (QIV_WEB_ENGINE_BUILD): a digest of what the module binds to
# on both sides, the files in INPUTS (separated by "|"). Any change to them
# gives both a new mark, so that a program never loads a module of another
# build. The header is rewritten only when the mark changes.
foreach(variable OUTPUT INPUTS)
  if(NOT ${variable})
    message(FATAL_ERROR "QivWebEngineBuild: ${variable} not set")
  endif()
endforeach()

string(REPLACE "|" ";" inputs "${INPUTS}")
set(digests "")
foreach(input IN LISTS inputs)
  file(MD5 "${input}" digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(MD5 mark "${digests}")
set(content "#pragma once\n\n// Written by cmake/QivWebEngineBuild.cmake.\n#define QIV_WEB_ENGINE_BUILD \"${mark}\"\n")
include("${CMAKE_CURRENT_LIST_DIR}/QivWriteIfChanged.cmake")
qiv_write_if_changed("${OUTPUT}" "${content}")
