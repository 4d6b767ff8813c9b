# What the web engine's module (MODULE) takes from the program: the symbols of
# our own code (namespace qiv) that it leaves undefined, which the dynamic
# loader binds to the program's when the module is loaded. NM is nm.
#
# With LIST and EXTERN, before the program links, writes them as the program's
# dynamic list (LIST), so that the program exports those and nothing else of
# ours, and as a linker script (EXTERN) that names them undefined, so that the
# program links the code that defines them even when only the module calls it.
# Each file is rewritten only when it changes.
#
# With PROGRAM and LIST, after the program links, fails when the program does
# not export one of them (no library of the program defines it), which the
# loader would otherwise find only at the first page, or when it exports more
# of ours than LIST names.
foreach(variable NM MODULE)
  if(NOT ${variable})
    message(FATAL_ERROR "QivWebEngineModuleSymbols: ${variable} not set")
  endif()
endforeach()

function(qiv_dynamic_symbols file kind out)
  execute_process(COMMAND "${NM}" -D ${kind} --format=posix "${file}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "QivWebEngineModuleSymbols: ${NM} failed on ${file}")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]*3qiv[^ \n]*" names "${listing}")
  list(TRANSFORM names STRIP)
  list(TRANSFORM names REPLACE "@.*$" "")
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/QivWriteIfChanged.cmake")

qiv_dynamic_symbols("${MODULE}" --undefined-only needed)

if(NOT PROGRAM)
  foreach(variable LIST EXTERN)
    if(NOT ${variable})
      message(FATAL_ERROR "QivWebEngineModuleSymbols: ${variable} not set")
    endif()
  endforeach()
  # Quoted: a name in a dynamic list is otherwise a pattern.
  set(list "/* Written by cmake/QivWebEngineModuleSymbols.cmake from the web engine module. */\n{\n")
  set(extern "/* Written by cmake/QivWebEngineModuleSymbols.cmake from the web engine module. */\n")
  foreach(name IN LISTS needed)
    string(APPEND list "  \"${name}\";\n")
    string(APPEND extern "EXTERN(${name})\n")
  endforeach()
  string(APPEND list "};\n")
  qiv_write_if_changed("${LIST}" "${list}")
  qiv_write_if_changed("${EXTERN}" "${extern}")
  return()
endif()

if(NOT LIST)
  message(FATAL_ERROR "QivWebEngineModuleSymbols: LIST not set")
endif()
qiv_dynamic_symbols("${PROGRAM}" --defined-only exported)
set(missing ${needed})
if(exported)
  list(REMOVE_ITEM missing ${exported})
endif()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "The program lacks what its web engine module needs from it (no library it links defines it):\n  ${missing}")
endif()
file(STRINGS "${LIST}" listed REGEX "^  \"")
list(TRANSFORM listed REPLACE "^  \"([^\"]*)\";$" "\\1")
set(extra ${exported})
if(listed)
  list(REMOVE_ITEM extra ${listed})
endif()
if(extra)
  list(LENGTH extra count)
  list(SUBLIST extra 0 20 shown)
  list(JOIN shown "\n  " shown)
  message(FATAL_ERROR "The program exports ${count} symbols of its own code that its web engine module does not use "
                      "(linked with --export-dynamic?), among them:\n  ${shown}")
endif()
