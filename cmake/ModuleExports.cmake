# Writes the dynamic list of the program: every symbol the SDL module defines or needs. Those
# are the ones that must bind to the program's copy (one Log, one text measurer, one picture
# registry, the same type information); exporting the rest only made the program's symbol
# tables resident in every run. Run as: cmake -DMODULE=<.so> -DOUT=<file> -P ModuleExports.cmake
execute_process(COMMAND nm -D --format=posix ${MODULE} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" rows "${table}")
set(list "{\n")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^[^ ]+" name "${row}")
  # Versioned names (name@VERSION) belong to system libraries, never to the program.
  if(name AND NOT name MATCHES "@")
    string(APPEND list "  ${name};\n")
  endif()
endforeach()
string(APPEND list "};\n")
file(WRITE ${OUT}.tmp "${list}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
