# Checks that the headers in an engine module's detail/ folder stay private to it: only files under
# engine/<module>/ and that module's tests (tests/engine/<module>/) may include
# "engine/<module>/detail/...". The checker's own fixtures (tests/cmake/) are left out.
# Run as: cmake -DROOT_DIR=<source tree> -P CheckPrivateHeaders.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT_DIR)
  message(FATAL_ERROR "CheckPrivateHeaders: ROOT_DIR is not set")
endif()
get_filename_component(ROOT_DIR "${ROOT_DIR}" ABSOLUTE)

set(globs)
foreach(folder app bench engine fuzz game tests tools)
  list(APPEND globs "${ROOT_DIR}/${folder}/*.h" "${ROOT_DIR}/${folder}/*.hpp" "${ROOT_DIR}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT_DIR}" ${globs})

set(faults)
foreach(source ${sources})
  if(source MATCHES "^tests/cmake/")
    continue()
  endif()
  file(STRINGS "${ROOT_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"engine/.+/detail/")
  foreach(line ${includes})
    string(REGEX MATCH "\"engine/(.+)/detail/([^\"]+)\"" _ "${line}")
    set(module "${CMAKE_MATCH_1}")
    string(FIND "${source}" "engine/${module}/" own_module)
    string(FIND "${source}" "tests/engine/${module}/" own_tests)
    if(NOT own_module EQUAL 0 AND NOT own_tests EQUAL 0)
      list(APPEND faults "${source}: includes engine/${module}/detail/${CMAKE_MATCH_2}, private to engine/${module}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) of another module's private headers:\n  ${text}")
endif()
