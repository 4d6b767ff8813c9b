# Writes `content` to `file` unless it already holds exactly that, so that what
# depends on the file is not rebuilt for nothing.
function(qiv_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" previous)
    if(previous STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()
