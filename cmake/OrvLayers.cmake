# How the tree's libraries see each other's headers.
#
# Headers are included by folder ("protocol/le.h", "landesk/console/x.h"). No
# folder of the tree is on the include path as a whole: each library has an
# include folder of its own in the build tree (build/include/<target>) holding
# links to the source folders it publishes, and code sees a folder's headers only
# when it links the library that publishes them. An include of a layer that is
# not linked — a subsystem reaching into src/frame, say — does not compile.

# orv_publish(TARGET NAME=SOURCE_FOLDER ...): TARGET publishes SOURCE_FOLDER (a
# folder or file relative to the source tree) under the include name NAME.
function(orv_publish target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 name)
    list(GET parts 1 source)
    get_filename_component(parent ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${name})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${source} ${root}/${name} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# orv_sources(VAR DIR...): the non-test sources of the given folders.
function(orv_sources var)
  set(all)
  foreach(d ${ARGN})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cc)
    list(FILTER s EXCLUDE REGEX "_test\\.cc$")
    list(APPEND all ${s})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# orv_library(NAME FOLDER [PUBLISH name=folder...] LINKS ...): the static library
# NAME of the sources in FOLDER (relative to the source tree), publishing FOLDER
# under its own name (and whatever else PUBLISH lists), linking LINKS publicly.
function(orv_library name folder)
  cmake_parse_arguments(L "" "" "PUBLISH;LINKS;EXCLUDE" ${ARGN})
  orv_sources(src ${CMAKE_SOURCE_DIR}/${folder})
  foreach(x ${L_EXCLUDE})
    list(FILTER src EXCLUDE REGEX "/${x}$")
  endforeach()
  add_library(${name} STATIC ${src})
  get_filename_component(leaf ${folder} NAME)
  if(folder MATCHES "^src/")
    set(published ${leaf}=${folder})
  else()
    set(published ${folder}=${folder})
  endif()
  orv_publish(${name} ${published} ${L_PUBLISH})
  if(L_LINKS)
    target_link_libraries(${name} PUBLIC ${L_LINKS})
  endif()
endfunction()

# GNU unique symbols (which the standard headers' inline statics become) keep a
# library loaded for good; the stand-ins that are unloaded and loaded again turn
# them off. Other compilers have none.
function(orv_no_unique_symbols target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()
