# Each folder of src/ is one static library named after the folder; its
# sources are every .cpp in it, so a new file needs no CMake edit.
function(kelvary_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(kelvary_${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(kelvary_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kelvary_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(kelvary_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(kelvary_${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.h)
  endif()
endfunction()

# One test program per tests/ folder, carrying the folder's CTest label.
function(kelvary_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources} ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} kelvary_testsupport GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE KELVARY_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                                   KELVARY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The whole program is one test, its cases run in one process in a shuffled
  # order: a case that leaves state behind for the next fails here, and one
  # process per case would cost minutes of start-up under the sanitizers.
  # The order comes from GTEST_RANDOM_SEED when it is set (scripts/test.sh
  # sets it and prints it), else from the clock; gtest prints the seed it used
  # and names every failing case.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.h <gtest/gtest.h>)
  endif()
  add_test(NAME ${name} COMMAND ${name}_tests --gtest_shuffle --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    LABELS ${name}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 1200)
endfunction()
