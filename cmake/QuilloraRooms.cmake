# The rooms of src/ and the ways they may reach.
#
# Each room (a folder of src/, or a window part such as editing/ui) is one
# target, and what a room links is what its files may use: the link
# dependencies are the arrows of ARCHITECTURE.md. Linking alone does not
# hold them (every room has src/ on its include path, a header-only part
# needs no symbol, and a static library's symbols are looked up only where
# a program is linked), so before a room's sources compile, a check reads
# every file of the room, headers that none of its sources include too,
# and stops the build when one includes
#   - a header of a room the target does not reach through its links,
#   - a path that climbs out with "..",
#   - a header of a Qt module the target does not link (a widget in the
#     core).
# Beside it, each room library is linked on its own into a module that may
# leave no symbol undefined, so a room that calls into a room it does not
# link fails to link even where a program would have found the symbol in a
# library linked earlier. A room whose links lead back to itself, a core
# room that reaches widgets or a room of the windows, and a file of src/
# that no room holds fail at configure time.

set(_quillora_rooms_dir ${CMAKE_CURRENT_LIST_DIR})

# quillora_room(<target> <room> [CORE]): <target> holds the files of
# src/<room>. Several targets may share a room (a program and the library of
# its folder). A CORE room may reach only core rooms and no widgets.
function(quillora_room target room)
  cmake_parse_arguments(R "CORE" "" "" ${ARGN})
  set_property(TARGET ${target} PROPERTY QUILLORA_ROOM ${room})
  set_property(TARGET ${target} PROPERTY QUILLORA_CORE ${R_CORE})
  set_property(GLOBAL APPEND PROPERTY QUILLORA_ROOM_TARGETS ${target})
endfunction()

# The targets whose headers <target> may include: what it links and,
# from each of those, what they pass on (their public links).
function(_quillora_reach target out)
  set(seen)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  while(queue)
    list(POP_FRONT queue item)
    # A private link of a static library is passed on for linking only.
    if(item MATCHES "^\\$<" OR NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The folder of Qt module <module>'s own headers (.../qt6/QtWidgets).
function(_quillora_qt_module_dir module out)
  set(dir)
  get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(candidate ${dirs})
    if(candidate MATCHES "/Qt${module}$")
      set(dir ${candidate})
    endif()
  endforeach()
  if(NOT dir)
    message(FATAL_ERROR "The headers of Qt6::${module} were not found in: ${dirs}")
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# quillora_check_rooms(SOURCE_DIR <dir> QT_MODULES <module>...): once every
# room is defined, gives each room target its include check. SOURCE_DIR is
# the folder the rooms are named from (src/); QT_MODULES are the Qt modules
# of the project (Core, Gui, Widgets, ...), each allowed in a room only
# where the room links it.
function(quillora_check_rooms)
  cmake_parse_arguments(C "" "SOURCE_DIR" "QT_MODULES" ${ARGN})
  get_property(targets GLOBAL PROPERTY QUILLORA_ROOM_TARGETS)
  set(rooms)
  foreach(target ${targets})
    get_target_property(room ${target} QUILLORA_ROOM)
    list(APPEND rooms ${room})
  endforeach()
  list(REMOVE_DUPLICATES rooms)

  set(script ${_quillora_rooms_dir}/CheckRoomIncludes.cmake)
  set(covered)
  foreach(target ${targets})
    get_target_property(room ${target} QUILLORA_ROOM)
    _quillora_reach(${target} reach)
    if(target IN_LIST reach)
      message(FATAL_ERROR "${target} (room ${room}) reaches itself through its links: an arrow goes back")
    endif()
    get_target_property(core ${target} QUILLORA_CORE)
    set(allowed ${room})
    set(qt_allowed)
    foreach(dependency ${reach})
      get_target_property(dependency_room ${dependency} QUILLORA_ROOM)
      if(dependency_room)
        list(APPEND allowed ${dependency_room})
        get_target_property(dependency_core ${dependency} QUILLORA_CORE)
        if(core AND NOT dependency_core)
          message(FATAL_ERROR "${target} is a core room (${room}) and links ${dependency} (${dependency_room}), a room of the windows")
        endif()
      endif()
      if(core AND dependency STREQUAL "Qt6::Widgets")
        message(FATAL_ERROR "${target} is a core room (${room}) and links Qt6::Widgets")
      endif()
      if(dependency MATCHES "^Qt6::(.+)$")
        list(APPEND qt_allowed ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set(qt_allowed_dirs)
    set(qt_forbidden_dirs)
    foreach(module ${C_QT_MODULES})
      _quillora_qt_module_dir(${module} module_dir)
      if(module IN_LIST qt_allowed)
        list(APPEND qt_allowed_dirs ${module_dir})
      else()
        list(APPEND qt_forbidden_dirs ${module_dir})
      endif()
    endforeach()

    # The room's own files: its headers and sources under SOURCE_DIR.
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files)
    foreach(source ${sources})
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(h|cpp)$")
        continue()
      endif()
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${target_dir})
      string(FIND "${source}" "${C_SOURCE_DIR}/" at)
      if(at EQUAL 0)
        list(APPEND files ${source})
      endif()
    endforeach()
    list(APPEND covered ${files})

    set(config ${CMAKE_BINARY_DIR}/rooms/${target}.cmake)
    set(stamp ${CMAKE_BINARY_DIR}/rooms/${target}.checked)
    file(CONFIGURE OUTPUT ${config} CONTENT "\
set(ROOM_TARGET \"${target}\")
set(ROOM_SOURCE_DIR \"${C_SOURCE_DIR}\")
set(ROOMS \"${rooms}\")
set(ROOM_ALLOWED \"${allowed}\")
set(ROOM_QT_ALLOWED_DIRS \"${qt_allowed_dirs}\")
set(ROOM_QT_FORBIDDEN_DIRS \"${qt_forbidden_dirs}\")
set(ROOM_FILES \"${files}\")
" @ONLY)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -DSTAMP=${stamp} -P ${script}
      DEPENDS ${files} ${config} ${script}
      COMMENT "Checking what ${target} includes"
      VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)

    # Every object of the room, linked with what the room links and nothing
    # else, leaves no symbol undefined. A room that reaches every other room
    # (the top one) can call into none it does not link: the program's own
    # link stands for it.
    get_target_property(type ${target} TYPE)
    set(unreached ${rooms})
    list(REMOVE_ITEM unreached ${allowed})
    if(type STREQUAL "STATIC_LIBRARY" AND unreached)
      set(empty ${CMAKE_BINARY_DIR}/rooms/empty.cpp)
      if(NOT EXISTS ${empty})
        file(WRITE ${empty} "// The room's objects are all linked in; this adds nothing.\n")
      endif()
      add_library(${target}_links MODULE ${empty})
      target_link_libraries(${target}_links PRIVATE
        -Wl,--whole-archive $<TARGET_FILE:${target}> -Wl,--no-whole-archive ${target})
      target_link_options(${target}_links PRIVATE -Wl,--no-undefined)
      set_target_properties(${target}_links PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/rooms AUTOMOC OFF)
    endif()
  endforeach()

  # Every file of SOURCE_DIR belongs to a room, or the check would not see it.
  file(GLOB_RECURSE all_files ${C_SOURCE_DIR}/*.h ${C_SOURCE_DIR}/*.cpp)
  set(homeless)
  foreach(file ${all_files})
    if(NOT file IN_LIST covered)
      list(APPEND homeless ${file})
    endif()
  endforeach()
  if(homeless)
    string(REPLACE ";" "\n  " homeless "${homeless}")
    message(FATAL_ERROR "These files belong to no room target, so nothing checks what they include:\n  ${homeless}")
  endif()
endfunction()
