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
  include(GoogleTest)
  # Every parameterised suite names its cases; without NO_PRETTY_VALUES
  # CMake would append the case's value to such a name, printed as raw bytes
  # ("# GetParam() = 16-byte object <01-00 ...>") for a struct.
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${name}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
