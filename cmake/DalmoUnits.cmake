# The units of the tree (platform, modules/sdk, each module, editor/<layer>,
# install, tools) see one another's headers only through the targets they
# link: each unit's headers stand under build/units/<unit>, as a link to
# the unit's directory, and a target adds that directory for its own unit
# and for the units it links. An include of a unit the target does not
# link (an include upwards) is not found and fails to compile.

# dalmo_unit_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <unit>...)
function(dalmo_unit_headers target scope)
  foreach(unit IN LISTS ARGN)
    string(REPLACE "/" "_" name "${unit}")
    set(root ${CMAKE_BINARY_DIR}/units/${name})
    get_filename_component(parent ${root}/${unit} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${unit})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${unit} ${root}/${unit} SYMBOLIC)
    endif()
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
  endforeach()
endfunction()

# dalmo_listed(<variable> <dir> <glob> <file>...): the listed files of <dir>
# (a directory of the source tree) as paths. A file in <dir> that matches
# <glob> and is not listed stops the configure, so that a file added to
# the tree is not left out of the build unseen.
function(dalmo_listed var dir glob)
  set(listed)
  foreach(f IN LISTS ARGN)
    list(APPEND listed ${PROJECT_SOURCE_DIR}/${dir}/${f})
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/${glob})
  foreach(f IN LISTS present)
    if(NOT f IN_LIST listed)
      get_filename_component(n ${f} NAME)
      message(FATAL_ERROR "${dir}/${n} is in no list of the build: add it to the list in ${dir}'s CMakeLists.txt")
    endif()
  endforeach()
  set(${var} ${listed} PARENT_SCOPE)
endfunction()

# dalmo_sources(<variable> <dir> <file>...): the same for the .cpp files.
function(dalmo_sources var dir)
  dalmo_listed(files ${dir} "*.cpp" ${ARGN})
  set(${var} ${files} PARENT_SCOPE)
endfunction()
