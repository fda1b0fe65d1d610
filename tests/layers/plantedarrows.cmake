# Builds a copy of fixture/ as it is, then with one fault planted at a time,
# and checks that each planted fault stops the build, with the reason.
#
#   cmake -DFIXTURE=<fixture/> -DMODULES=<cmake/> -DWORK=<empty folder>
#         -DGENERATOR=<generator> -DCXX=<compiler> -P plantedarrows.cmake
cmake_minimum_required(VERSION 3.22)

set(source ${WORK}/source)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${source} ${build})
file(COPY ${FIXTURE}/ DESTINATION ${source})

function(build_fixture result output)
  if(NOT EXISTS ${build}/CMakeCache.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
                            -DCMAKE_CXX_COMPILER=${CXX} -DQUILLORA_CMAKE_DIR=${MODULES}
      RESULT_VARIABLE configured OUTPUT_VARIABLE configure_out ERROR_VARIABLE configure_out)
    if(NOT configured EQUAL 0)
      set(${result} ${configured} PARENT_SCOPE)
      set(${output} "${configure_out}" PARENT_SCOPE)
      return()
    endif()
  endif()
  # -k 0: every fault the build finds is reported, not only the first.
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -- -k 0
    RESULT_VARIABLE built OUTPUT_VARIABLE build_out ERROR_VARIABLE build_out)
  set(${result} ${built} PARENT_SCOPE)
  set(${output} "${build_out}" PARENT_SCOPE)
endfunction()

set(failures)
build_fixture(result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The fixture without a planted fault does not build:\n${output}")
endif()

# Each case: a name, the fixture file it changes, the text appended to it,
# and what the failed build says (SEMICOLON stands for ';', which would split
# the list).
set(cases
  "a header no source includes reaches up|low/unused.h|#include \"high/high.h\"|low reaches past its arrows"
  "a widget in the core by its module path|low/unused.h|#include <QtWidgets/QWidget>|includes <QtWidgets/QWidget> of QtWidgets, which low does not link"
  "a widget in the core|low/low.cpp|#include <QLabel>|includes <QLabel> of QtWidgets, which low does not link"
  "a path that climbs out of the room's folders|high/high.cpp|#include \"../low/low.h\"|names a file by a path that leaves"
  "a call up without an include, which the program's link resolves|low/low.cpp|int highValue()SEMICOLON int lowTwice() { return highValue() * 2SEMICOLON }|undefined reference to `highValue()'"
  "a back arrow in the links|CMakeLists.txt|target_link_libraries(low PUBLIC high)|reaches itself through its links"
  "a core room that links widgets|CMakeLists.txt|target_link_libraries(low PUBLIC Qt6::Widgets)|is a core room (low) and links Qt6::Widgets")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 planted)
  string(ASCII 59 semicolon)
  string(REPLACE "SEMICOLON" "${semicolon}" planted "${planted}")
  list(GET fields 3 expected)
  file(READ ${FIXTURE}/${file} original)
  # A link goes where the fixture keeps a place for it, before the check.
  if(original MATCHES "# \\(planted links\\)")
    string(REPLACE "# (planted links)" "${planted}" changed "${original}")
  else()
    set(changed "${original}\n${planted}\n")
  endif()
  file(WRITE ${source}/${file} "${changed}")
  build_fixture(result output)
  string(FIND "${output}" "${expected}" at)
  if(result EQUAL 0)
    list(APPEND failures "${name}: the build passed")
  elseif(at EQUAL -1)
    list(APPEND failures "${name}: the build failed without saying \"${expected}\":\n${output}")
  else()
    message(STATUS "${name}: the build stops")
  endif()
  file(WRITE ${source}/${file} "${original}")
endforeach()

# With every fault taken out again, the fixture builds.
build_fixture(result output)
if(NOT result EQUAL 0)
  list(APPEND failures "the fixture with its faults taken out again does not build:\n${output}")
endif()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
