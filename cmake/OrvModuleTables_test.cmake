# The test of OrvModuleTables.cmake (CTest: platform_module_tables):
#   cmake -D ORV_WORK=folder -P OrvModuleTables_test.cmake
# The tables generated from testdata/tables.def and testdata/tables.rc are
# compared with the ones written out by hand beside them, and files the
# Windows tools would read otherwise than the generator stop the build.
cmake_minimum_required(VERSION 3.20)
set(script ${CMAKE_CURRENT_LIST_DIR}/OrvModuleTables.cmake)
set(data ${CMAKE_CURRENT_LIST_DIR}/testdata)
file(MAKE_DIRECTORY ${ORV_WORK})
set(failures 0)

function(generate kind input out result_var error_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -D ORV_${kind}=${input} -D ORV_OUT=${out} -P ${script}
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

# The fixtures and their tables written out by hand.
foreach(pair "DEF;tables.def;tables_ordinals.cc" "RC;tables.rc;tables_strings.cc")
  list(GET pair 0 kind)
  list(GET pair 1 input)
  list(GET pair 2 expected)
  generate(${kind} ${data}/${input} ${ORV_WORK}/${expected} result error)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${input}: the generator failed: ${error}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${data}/${expected} ${ORV_WORK}/${expected}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    file(READ ${ORV_WORK}/${expected} got)
    message(SEND_ERROR "${input}: the table is not ${expected}; it is:\n${got}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# Files the generator refuses: kind, file text, what the message says.
set(bad_cases
    "DEF|LIBRARY x\nEXPORTS\n  a @1\n  b @1\n|:4: ordinal 1 is listed twice"
    "DEF|EXPORTS\n  a @0\n|:2: ordinal 0 is not within 1..65535"
    "DEF|EXPORTS\n  a @65536\n|:2: ordinal 65536 is not within"
    "DEF|EXPORTS\n  a=b @1\n|:2: not a line of a module-definition file"
    "DEF|EXPORTS\n  a @1 NONAME\n|:2: not a line of a module-definition file"
    "DEF|a @1\n|:1: not a line of a module-definition file"
    "RC|STRINGTABLE\nBEGIN\n  1, \"a \"quoted\" word\"\nEND\n|:3: a quote in a text is written twice"
    "RC|STRINGTABLE\nBEGIN\n  1, \"trailing \\\\\\\"\nEND\n|:3: a text ends in a lone backslash"
    "RC|STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n|:4: string 1 is listed twice"
    "RC|STRINGTABLE\nBEGIN\n  70000, \"a\"\nEND\n|:3: string id 70000 is not within"
    "RC|STRINGTABLE\nBEGIN\n  IDS_NAME, \"a\"\nEND\n|:3: not a line of a string table"
    "RC|STRINGTABLE\nBEGIN\n  1, \"a\"\n|:4: the STRINGTABLE has no END"
    "RC|  1, \"a\"\n|:1: not a line of a string table"
    "RC|END\n|:1: END without a BEGIN")
set(n 0)
foreach(case IN LISTS bad_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 kind)
  list(GET parts 1 text)
  list(GET parts 2 expected)
  string(REPLACE "\\n" "\n" text "${text}")
  string(TOLOWER ${kind} ext)
  set(input ${ORV_WORK}/bad${n}.${ext})
  file(WRITE ${input} "${text}")
  generate(${kind} ${input} ${ORV_WORK}/bad${n}.cc result error)
  if(result EQUAL 0)
    message(SEND_ERROR "bad${n}.${ext} was accepted:\n${text}")
    math(EXPR failures "${failures} + 1")
  else()
    # CMake wraps its messages: compare with the lines joined.
    string(REGEX REPLACE "[ \t\r\n]+" " " error "${error}")
    string(FIND "${error}" "${expected}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "bad${n}.${ext}: expected \"${expected}\", got: ${error}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  math(EXPR n "${n} + 1")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failure(s)")
endif()
message(STATUS "the generated tables are the ones written by hand; ${n} bad files refused")
