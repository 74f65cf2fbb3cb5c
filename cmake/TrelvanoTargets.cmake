# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers that keep the layers apart: every subsystem folder is one library,
# its sources are picked up by pattern, so adding a file needs no CMake edit.

set(TRELVANO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# trelvano_library(NAME FOLDER [EXCLUDE regex] [LINKS ...])
# A static library of the .cpp files of src/FOLDER (or an interface library while
# the folder has none yet).
function(trelvano_library name folder)
  cmake_parse_arguments(ARG "" "EXCLUDE;INCLUDE" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(ARG_INCLUDE)
    list(FILTER sources INCLUDE REGEX "${ARG_INCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    target_compile_options(${name} PRIVATE ${TRELVANO_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# trelvano_check_includes(FOLDER ALLOWED folder...)
# Stops the configuration when a file of src/FOLDER includes a project header
# from a folder outside ALLOWED, or any Qt header: the layers point one way.
function(trelvano_check_includes folder)
  cmake_parse_arguments(ARG "" "" "ALLOWED" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  list(JOIN ARG_ALLOWED "|" allowed)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include [\"<]")
    foreach(line ${includes})
      if(line MATCHES "^#include \"([^/\"]+)/" AND NOT CMAKE_MATCH_1 MATCHES "^(${allowed})$")
        message(FATAL_ERROR "${file}: ${folder} may not include ${line}")
      elseif(line MATCHES "^#include <Q")
        message(FATAL_ERROR "${file}: ${folder} may not include Qt: ${line}")
      endif()
    endforeach()
  endforeach()
endfunction()

# trelvano_gtest(NAME FOLDER LINKS ...)
# One GoogleTest program of all tests/FOLDER/*_test.cpp files.
function(trelvano_gtest name folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${folder}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# trelvano_qtests(FOLDER LINKS ...)
# One Qt Test program per tests/FOLDER/*_qtest.cpp file, run on the offscreen platform.
function(trelvano_qtests folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*_qtest.cpp)
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(name ${folder}_${stem})
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${folder}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime")
  endforeach()
endfunction()
