# One static library per source folder: quillory_module(NAME DEPS dep...)
# compiles every .cpp directly in the calling folder.
function(quillory_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # A folder with headers only.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
  target_compile_definitions(${name} ${scope} QUILLORY_ASSETS_DIR="${QUILLORY_ASSETS_DIR}")
endfunction()

# Every test process (and every game it starts) talks only to this machine: the services of the
# shipped configuration are replaced by a port on the loopback interface that nothing answers.
set(QUILLORY_TEST_ENVIRONMENT "QUILLORY_ONLINE_CONFIG=${CMAKE_SOURCE_DIR}/tests/support/online-loopback.json")

# One test program per test folder: quillory_tests(NAME DEPS lib...)
# compiles every .cpp in the calling folder and registers each case with CTest.
function(quillory_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quillory_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "${QUILLORY_TEST_ENVIRONMENT}")
endfunction()
