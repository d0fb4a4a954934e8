# A library's exports and string table, each declared once for both builds.
#
# orv_module_definitions(TARGET [DEF file.def] [RC file.rc]): TARGET's exports
# by ordinal come from the module-definition file DEF, its string resources
# from the resource script RC (paths relative to the current source folder).
#   Windows: the .def is given to the linker (the exports and their ordinals of
#   the DLL), the .rc is compiled by windres into the binary (its RT_STRING
#   table). A static or interface library passes its .rc on to every program
#   or DLL that links it, where resources end up; a .def belongs to a DLL only.
#   POSIX: cmake/OrvModuleTables.cmake generates the exported tables the loader
#   reads (OrvOrdinals, OrvStringResources; src/platform/module.h) from the same
#   files, as sources of TARGET.
# What the files may hold is written at the top of OrvModuleTables.cmake.
set(ORV_MODULE_TABLES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvModuleTables.cmake)

function(orv_module_definitions target)
  cmake_parse_arguments(M "" "DEF;RC" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  foreach(kind DEF RC)
    if(NOT M_${kind})
      continue()
    endif()
    get_filename_component(source ${M_${kind}} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(WIN32)
      if(kind STREQUAL "RC" AND type MATCHES "^(STATIC|INTERFACE)_LIBRARY$")
        target_sources(${target} INTERFACE ${source})
      else()
        target_sources(${target} PRIVATE ${source})
      endif()
      continue()
    endif()
    string(TOLOWER ${kind} suffix)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${suffix}_table.cc)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${out}
                       COMMAND ${CMAKE_COMMAND} -D ORV_${kind}=${source} -D ORV_OUT=${out}
                               -P ${ORV_MODULE_TABLES_SCRIPT}
                       DEPENDS ${source} ${ORV_MODULE_TABLES_SCRIPT}
                       COMMENT "Generating the table of ${name} for ${target}" VERBATIM)
    target_sources(${target} PRIVATE ${out})
  endforeach()
endfunction()
