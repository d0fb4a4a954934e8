# The POSIX form of a library's module-definition file and resource script: the
# tables the POSIX loader reads (src/platform/module.h). Run by the build
# (orv_module_definitions, cmake/OrvModuleDefinitions.cmake):
#   cmake -D ORV_DEF=NAME.def -D ORV_OUT=ordinals.cc -P OrvModuleTables.cmake
#     OrvOrdinals: every export of the .def that has an ordinal, in the file's order
#   cmake -D ORV_RC=NAME.rc -D ORV_OUT=strings.cc -P OrvModuleTables.cmake
#     OrvStringResources: every string of the .rc's STRINGTABLEs, in the file's order
#
# What the two files may hold is what both this script and the Windows tools
# (MinGW ld, windres) read the same way:
#   .def  "LIBRARY name", "EXPORTS", lines "name", "name @ordinal", each maybe
#         followed by DATA or PRIVATE; comments after ";".
#   .rc   "STRINGTABLE" (options after it are the system's), "BEGIN"/"{",
#         "END"/"}", lines `id, "text"` (the comma may be left out), comments
#         on lines of their own ("//"), "#pragma code_page(...)". Texts are
#         UTF-8, a quote in a text is written twice (""), and the backslash
#         escapes (\n, \t, \\, \r, \a, \x.., octal) are the same as C's.
# Anything else stops the build with the file and line.
cmake_minimum_required(VERSION 3.20)

# While a file is a CMake list of lines, these stand for the characters that
# lists give a meaning of their own.
string(ASCII 1 ORV_SEMI)
string(ASCII 2 ORV_OPEN)
string(ASCII 3 ORV_CLOSE)
string(ASCII 4 ORV_BACKSLASH)

function(orv_lines_of file var)
  file(READ ${file} text)
  string(REPLACE "\\" "${ORV_BACKSLASH}" text "${text}")
  string(REPLACE ";" "${ORV_SEMI}" text "${text}")
  string(REPLACE "[" "${ORV_OPEN}" text "${text}")
  string(REPLACE "]" "${ORV_CLOSE}" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(orv_restore var)
  set(text "${${var}}")
  string(REPLACE "${ORV_BACKSLASH}" "\\" text "${text}")
  string(REPLACE "${ORV_SEMI}" ";" text "${text}")
  string(REPLACE "${ORV_OPEN}" "[" text "${text}")
  string(REPLACE "${ORV_CLOSE}" "]" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(orv_fail file line_number message)
  message(FATAL_ERROR "${file}:${line_number}: ${message}")
endfunction()

# A number the tables may hold: decimal, 1..65535 (0 ends a table).
function(orv_check_number file line_number n what)
  if(n GREATER 65535 OR n LESS 1)
    orv_fail(${file} ${line_number} "${what} ${n} is not within 1..65535")
  endif()
endfunction()

function(orv_header source what var)
  get_filename_component(name ${source} NAME)
  string(CONCAT header
      "// Generated from ${name} by cmake/OrvModuleTables.cmake: ${what}\n"
      "// Edit ${name}, not this file.\n"
      "#include \"platform/export.h\"\n"
      "#include \"platform/module.h\"\n\n")
  set(${var} "${header}" PARENT_SCOPE)
endfunction()

function(orv_ordinal_table def out)
  orv_lines_of(${def} lines)
  set(line_number 0)
  set(in_exports FALSE)
  set(rows "")
  set(seen "")
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(FIND "${line}" "${ORV_SEMI}" comment)
    if(comment GREATER -1)
      string(SUBSTRING "${line}" 0 ${comment} line)
    endif()
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^LIBRARY([ \t]|$)")
      continue()
    elseif(line STREQUAL "EXPORTS")
      set(in_exports TRUE)
    elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)([ \t]+@[ \t]*([0-9]+))?(([ \t]+(DATA|PRIVATE))*)$")
      set(name ${CMAKE_MATCH_1})
      set(ordinal "${CMAKE_MATCH_3}")
      if(NOT ordinal STREQUAL "")
        orv_check_number(${def} ${line_number} ${ordinal} "ordinal")
        math(EXPR ordinal "${ordinal}")  # no leading zeros
        if(ordinal IN_LIST seen)
          orv_fail(${def} ${line_number} "ordinal ${ordinal} is listed twice")
        endif()
        list(APPEND seen ${ordinal})
        string(APPEND rows "    {${ordinal}, \"${name}\"},\n")
      endif()
    else()
      orv_restore(line)
      orv_fail(${def} ${line_number} "not a line of a module-definition file this build reads: ${line}")
    endif()
  endforeach()
  orv_header(${def} "the library's exports by ordinal for the POSIX loader." text)
  string(APPEND text "ORV_EXPORT_TABLE const OrvOrdinalEntry OrvOrdinals[] = {\n${rows}    {0, nullptr},\n};\n")
  file(WRITE ${out} "${text}")
endfunction()

function(orv_string_table rc out)
  orv_lines_of(${rc} lines)
  set(line_number 0)
  set(depth 0)
  set(rows "")
  set(seen "")
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^//" OR line MATCHES "^#pragma[ \t]+code_page")
      continue()
    elseif(line MATCHES "^STRINGTABLE([ \t]|$)")
      if(NOT depth EQUAL 0)
        orv_fail(${rc} ${line_number} "STRINGTABLE inside a STRINGTABLE")
      endif()
      set(depth -1)  # its BEGIN comes next
    elseif(line STREQUAL "BEGIN" OR line STREQUAL "{")
      if(NOT depth EQUAL -1)
        orv_fail(${rc} ${line_number} "BEGIN without a STRINGTABLE")
      endif()
      set(depth 1)
    elseif(line STREQUAL "END" OR line STREQUAL "}")
      if(NOT depth EQUAL 1)
        orv_fail(${rc} ${line_number} "END without a BEGIN")
      endif()
      set(depth 0)
    elseif(depth EQUAL 1 AND line MATCHES "^([0-9]+)[ \t]*,?[ \t]*\"(.*)\"$")
      set(id ${CMAKE_MATCH_1})
      set(text "${CMAKE_MATCH_2}")
      orv_check_number(${rc} ${line_number} ${id} "string id")
      math(EXPR id "${id}")
      if(id IN_LIST seen)
        orv_fail(${rc} ${line_number} "string ${id} is listed twice")
      endif()
      list(APPEND seen ${id})
      # A quote is written twice; a lone one would end the text early.
      string(REPLACE "\"\"" "" lone "${text}")
      if(lone MATCHES "\"")
        orv_fail(${rc} ${line_number} "a quote in a text is written twice (\"\")")
      endif()
      # A backslash at the end would escape the C literal's closing quote.
      string(REGEX MATCH "${ORV_BACKSLASH}+$" trailing "${text}")
      string(LENGTH "${trailing}" trailing)
      math(EXPR odd "${trailing} % 2")
      if(odd)
        orv_fail(${rc} ${line_number} "a text ends in a lone backslash")
      endif()
      string(REPLACE "\"\"" "${ORV_BACKSLASH}\"" text "${text}")
      orv_restore(text)
      string(APPEND rows "    {${id}, \"${text}\"},\n")
    else()
      orv_restore(line)
      orv_fail(${rc} ${line_number} "not a line of a string table this build reads: ${line}")
    endif()
  endforeach()
  if(NOT depth EQUAL 0)
    orv_fail(${rc} ${line_number} "the STRINGTABLE has no END")
  endif()
  orv_header(${rc} "the library's string resources for the POSIX loader." text)
  string(APPEND text "ORV_EXPORT_TABLE const OrvStringResource OrvStringResources[] = {\n${rows}    {0, nullptr},\n};\n")
  file(WRITE ${out} "${text}")
endfunction()

if(NOT ORV_OUT)
  message(FATAL_ERROR "usage: cmake -D ORV_DEF=NAME.def|ORV_RC=NAME.rc -D ORV_OUT=FILE.cc -P OrvModuleTables.cmake")
endif()
if(ORV_DEF)
  orv_ordinal_table(${ORV_DEF} ${ORV_OUT})
elseif(ORV_RC)
  orv_string_table(${ORV_RC} ${ORV_OUT})
else()
  message(FATAL_ERROR "OrvModuleTables.cmake: ORV_DEF or ORV_RC names the input")
endif()
