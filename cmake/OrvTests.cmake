# Test programs and the small libraries tests load. Without ORV_BUILD_TESTS, or
# in a layer whose tests the build leaves out (ORV_LAYER_TESTS, set by the top
# CMakeLists.txt), these functions make nothing.

# orv_test_code(TARGET): test code is compiled without optimization. The code
# under test keeps the build's level (it comes from the layers' libraries); a
# test's own sources, mostly GoogleTest macros and templates, compile in half the
# time or less at -O0, which is most of what `make test` spends.
function(orv_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# Seconds a test program of a cross build may run under Wine.
set(ORV_WINDOWS_TEST_TIMEOUT 300)

# orv_test(NAME SOURCES... [LIBS ...] [LABELS ...]): a GoogleTest program
# registered with CTest.
function(orv_test name)
  if(NOT ORV_BUILD_TESTS OR NOT ORV_LAYER_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  orv_test_code(${name})
  # Exported symbols let the platform find a test program's own string table.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  if(CMAKE_CROSSCOMPILING)
    # Under Wine every process start costs about half a second: a cross build's
    # program is one CTest test that runs all its cases (its output names each).
    # A hang under Wine fails the program within minutes (the slowest takes
    # about 20 s).
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${ORV_WINDOWS_TEST_TIMEOUT}
                         ENVIRONMENT "ORV_BUILD_DIR=${CMAKE_BINARY_DIR};ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Labels and environment go through an include file: list values given to
  # gtest_discover_tests(PROPERTIES ...) are flattened and lose their meaning.
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_props.cmake)
  file(WRITE ${props}
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\"\n"
       "    ENVIRONMENT \"ORV_BUILD_DIR=${CMAKE_BINARY_DIR};ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# orv_tests_in(PREFIX DIR [LIBS ...] [DEPENDS target...] [DEFINES def...]
#              [INCLUDES dir...] [LABEL label] [EXCLUDE file...]): every
# DIR/*_test.cc but the EXCLUDE'd file names becomes the test program
# PREFIX_<name>, linking LIBS, built after DEPENDS (libraries and
# tools it loads or runs), compiled with DEFINES and seeing INCLUDES, labelled
# LABEL ("unit" unless told). Files named *_threaded_test.cc also carry the label
# "threaded" (the suites that run again under ThreadSanitizer).
function(orv_tests_in prefix dir)
  if(NOT ORV_BUILD_TESTS OR NOT ORV_LAYER_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL" "LIBS;DEPENDS;DEFINES;INCLUDES;EXCLUDE" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cc)
  foreach(x ${T_EXCLUDE})
    list(FILTER tests EXCLUDE REGEX "/${x}$")
  endforeach()
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(labels ${T_LABEL})
    if(n MATCHES "_threaded_test$")
      list(APPEND labels threaded)
    endif()
    orv_test(${prefix}_${n} SOURCES ${t} LIBS ${T_LIBS} LABELS ${labels})
    # The threaded suites alone, for the ThreadSanitizer build (`make test-tsan`).
    if(n MATCHES "_threaded_test$")
      if(NOT TARGET orv_threaded_tests)
        add_custom_target(orv_threaded_tests)
      endif()
      add_dependencies(orv_threaded_tests ${prefix}_${n})
    endif()
    if(T_DEPENDS)
      add_dependencies(${prefix}_${n} ${T_DEPENDS})
    endif()
    if(T_DEFINES)
      target_compile_definitions(${prefix}_${n} PRIVATE ${T_DEFINES})
    endif()
    if(T_INCLUDES)
      target_include_directories(${prefix}_${n} PRIVATE ${T_INCLUDES})
    endif()
  endforeach()
endfunction()

# orv_test_libraries(VAR DIR [LIBS ...]): every DIR/*.cc becomes a shared library
# of that name in the build's testlibs/ folder (no "lib" prefix), linking LIBS,
# with its exports and string table from DIR/<name>.def and DIR/<name>.rc when
# they are there (orv_module_definitions); VAR gets their target names.
function(orv_test_libraries var dir)
  set(made)
  if(ORV_BUILD_TESTS AND ORV_LAYER_TESTS)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cc)
    foreach(src ${srcs})
      get_filename_component(n ${src} NAME_WE)
      add_library(${n} SHARED ${src})
      orv_test_code(${n})
      target_link_libraries(${n} PRIVATE ${T_LIBS})
      # A DLL is a runtime file, its import library an archive.
      set_target_properties(${n} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlibs
                                            RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlibs
                                            ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlibs PREFIX "")
      foreach(kind DEF RC)
        string(TOLOWER ${kind} ext)
        if(EXISTS ${dir}/${n}.${ext})
          orv_module_definitions(${n} ${kind} ${dir}/${n}.${ext})
        endif()
      endforeach()
      list(APPEND made ${n})
    endforeach()
  endif()
  set(${var} ${made} PARENT_SCOPE)
endfunction()

# orv_wine_suite(TARGET): the end-to-end suite TARGET registered again for each
# Windows build beside this one, run against that build under Wine
# (tests/landscape_fixture.h): each case as "wine.<case>", labelled "e2e;wine",
# against the x86-64 build in ORV_WINDOWS_BUILD_DIR, and as "wine32.<case>",
# labelled "e2e;wine32", against the i686 build in ORV_WINDOWS32_BUILD_DIR.
# Nothing for a folder that is not set (a build of its own has no Windows build
# beside it).
function(orv_wine_suite target)
  if(NOT ORV_BUILD_TESTS OR NOT TARGET ${target})
    return()
  endif()
  set(dir_wine ${ORV_WINDOWS_BUILD_DIR})
  set(dir_wine32 ${ORV_WINDOWS32_BUILD_DIR})
  foreach(form wine wine32)
    set(dir ${dir_${form}})
    if(NOT dir)
      continue()
    endif()
    gtest_discover_tests(${target} TEST_PREFIX "${form}." TEST_LIST ${target}_${form}_TESTS DISCOVERY_TIMEOUT 60)
    set(props ${CMAKE_CURRENT_BINARY_DIR}/${target}_${form}_props.cmake)
    file(WRITE ${props}
         "if(${target}_${form}_TESTS)\n"
         "  set_tests_properties(\${${target}_${form}_TESTS} PROPERTIES LABELS \"e2e;${form}\" TIMEOUT 240\n"
         "    ENVIRONMENT \"ORV_BUILD_DIR=${CMAKE_BINARY_DIR};ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR};"
         "ORV_E2E_WINE=1;ORV_WINDOWS_BUILD_DIR=${dir}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
  endforeach()
endfunction()
