# Writes the linker's dynamic list of the names the modules take from the
# application: every dynamic name of the given modules, defined or not. A
# defined one is a copy of an inline function or a class's type data; it must
# bind to the application's own copy, or the module would have a second one.
# Names the application does not define are ignored by the linker.
#   cmake -DNM=nm -DOUT=file -DMODULES="a.so;b.so" -P module_imports.cmake
set(names)
foreach(module IN LISTS MODULES)
  execute_process(COMMAND ${NM} -D --format=posix ${module}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ @]+)")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names ";\n  " body)
set(text "{\n  ${body};\n};\n")
# Unchanged content keeps the file's time, so the application is not
# linked again for nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
