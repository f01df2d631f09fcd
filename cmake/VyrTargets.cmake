# Shared compile settings and the one rule that turns a folder of sources into a library.

function(vyr_warnings target)
  if(MSVC)
    # Sources are UTF-8 (Persian texts); MSVC reads them in the system code page otherwise.
    target_compile_options(${target} PRIVATE /W4 /utf-8)
    if(VYR_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual)
    if(VYR_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# A library's headers are reached as "<folder>/<file>.h" from a root of its own that holds links to
# just its headers (those its EXCLUDE patterns leave out are not there); a library sees its own root
# and those of the libraries it links, so an include that runs against the layers finds no file and
# the build fails. Windows builds, which may not make links, read every header from src/.
function(vyr_include_root name)
  if(WIN32)
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    return()
  endif()
  set(include_root "${PROJECT_BINARY_DIR}/include/${name}")
  file(REMOVE_RECURSE "${include_root}")
  foreach(header ${ARGN})
    file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${header}")
    get_filename_component(parent "${include_root}/${relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${header}" "${include_root}/${relative}" SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC "${include_root}")
endfunction()

# vyr_folder_library(NAME FOLDERS folder... [EXCLUDE regex...] LINKS libs...)
# Every .cpp/.h below the folders belongs to the library, so adding a file needs no edit here.
function(vyr_folder_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  vyr_include_root(${name} ${headers})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  vyr_warnings(${name})
  # Product code says which encoding each text literal has; tests may use plain literals.
  target_compile_definitions(${name} PRIVATE QT_NO_CAST_FROM_ASCII)
endfunction()
