# kv_area(<target> [DIRS dir...] [RECURSE_DIRS dir...] [EXCLUDE regex] [DEPS lib...])
# One static library from the .cpp files of the given folders (relative to
# the source root), less those whose path matches EXCLUDE. An area with no
# sources yet still exists as a library.
function(kv_area target)
  cmake_parse_arguments(A "" "EXCLUDE" "DIRS;RECURSE_DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(d IN LISTS A_RECURSE_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(A_EXCLUDE AND srcs)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    set(stub ${PROJECT_BINARY_DIR}/generated/${target}_empty.cpp)
    file(WRITE ${stub} "// ${target} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${A_DEPS})
endfunction()

# kv_tests(<target> DIRS dir... DEPS lib... [QT])
# One GoogleTest executable from the .cpp files of the given test folders.
# A folder's *TestSupport.cpp is a test library of its own (tests/
# CMakeLists.txt), linked through DEPS by every suite that uses it.
function(kv_tests target)
  cmake_parse_arguments(A "QT" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "TestSupport\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  if(A_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE kv_testmain_qt)
  else()
    target_link_libraries(${target} PRIVATE kv_testmain)
  endif()
  target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  # The test framework's headers are most of what a test file costs to
  # compile: parse them once per suite.
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map>
                            <memory> <functional> <thread> <chrono> <atomic> <mutex>)
  if(A_QT)
    target_precompile_headers(${target} PRIVATE <QApplication> <QWidget>)
  endif()
  # From the build folder, where a source path compiled in relative form
  # (as the shared compiler cache rewrites them) still leads to test data.
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
