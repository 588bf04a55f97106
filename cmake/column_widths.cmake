# Writes the declared widths of the schema's text columns as C++ table rows:
#   cmake -DSCHEMA=<main.sql> -DOUT=<file.inc> -P column_widths.cmake
# One row {"table", "column", width} per VARCHAR(n) column, so the writers
# check texts against the widths the schema itself declares.
file(STRINGS "${SCHEMA}" lines)
set(rows "// Generated from ${SCHEMA}; do not edit.\n")
set(table "")
foreach(line IN LISTS lines)
  if(line MATCHES "^CREATE TABLE ([a-z_0-9]+)")
    set(table "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]+([a-z_0-9]+)[ \t]+VARCHAR\\(([0-9]+)\\)" AND NOT table STREQUAL "")
    string(APPEND rows "{\"${table}\", \"${CMAKE_MATCH_1}\", ${CMAKE_MATCH_2}},\n")
  endif()
endforeach()
# Rewritten only when it changes, so a schema edit elsewhere rebuilds nothing.
set(tmp "${OUT}.tmp")
file(WRITE "${tmp}" "${rows}")
file(COPY_FILE "${tmp}" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${tmp}")
