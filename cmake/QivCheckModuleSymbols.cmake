# Fails when the web engine's module (MODULE) needs one of the project's own
# symbols (in namespace qiv) that the program (PROGRAM) does not export: the
# module takes all of them from the program at load time. NM is nm.
foreach(variable NM PROGRAM MODULE)
  if(NOT ${variable})
    message(FATAL_ERROR "QivCheckModuleSymbols: ${variable} not set")
  endif()
endforeach()

function(qiv_dynamic_symbols file kind out)
  execute_process(COMMAND "${NM}" -D ${kind} --format=posix "${file}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "QivCheckModuleSymbols: ${NM} failed on ${file}")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]*3qiv[^ \n]*" names "${listing}")
  list(TRANSFORM names STRIP)
  list(TRANSFORM names REPLACE "@.*$" "")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

qiv_dynamic_symbols("${MODULE}" --undefined-only needed)
qiv_dynamic_symbols("${PROGRAM}" --defined-only exported)
list(REMOVE_ITEM needed ${exported})
if(needed)
  list(JOIN needed "\n  " missing)
  message(FATAL_ERROR "The program lacks what its web engine module needs from it:\n  ${missing}")
endif()
