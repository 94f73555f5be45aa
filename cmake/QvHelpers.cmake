# qv_library(NAME [DIR dir] [RECURSE] [DEPS ...])
# Builds every .cpp/.h of DIR (with RECURSE, of its area subfolders too) into static library NAME; with no sources yet it is an
# INTERFACE library, so an empty subsystem links fine. Includes are rooted at the project top:
#   #include "core/TConstantes.h"
function(qv_library name)
  cmake_parse_arguments(QL "RECURSE" "DIR" "DEPS;RESOURCES" ${ARGN})
  if(NOT QL_DIR)
    set(QL_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(QL_RECURSE)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${QL_DIR}/*.cpp ${QL_DIR}/*.h ${QL_DIR}/*.qrc)
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${QL_DIR}/*.cpp ${QL_DIR}/*.h ${QL_DIR}/*.qrc)
  endif()
  list(FILTER _src EXCLUDE REGEX "/\\.#")
  set(_has_cpp FALSE)
  foreach(f ${_src})
    if(f MATCHES "\\.cpp$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  if(_has_cpp)
    add_library(${name} STATIC ${_src} ${QL_RESOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} PUBLIC ${QL_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} INTERFACE ${QL_DEPS})
  endif()
endfunction()

# Test and benchmark programs are linked without debug information unless QV_TEST_DEBUG_INFO is on:
# each one carries every library, and with it 165 programs took 12 GB and most of their link time.
# Their own files are compiled without it too, since the link drops it: a third of their compile.
option(QV_TEST_DEBUG_INFO "Keep debug information in test and benchmark programs" OFF)
function(qv_sin_depuracion target)
  if(NOT QV_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g0)
    target_link_options(${target} PRIVATE -Wl,--strip-debug)
  endif()
endfunction()

# The tests' own code (programs, helpers, support) is compiled unoptimised as well: optimising the
# long generated bodies of the test cases took a third of their compile, while a test's time goes
# to the libraries under test (which keep their optimisation) and the database. Benchmarks keep it.
function(qv_codigo_de_prueba target)
  if(NOT QV_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g0 -O0)
  endif()
endfunction()

# A program with no Qt meta-object in its own source skips the moc step (a scan, a run of the
# compiler for its predefined macros and an empty file compiled, per program).
function(qv_moc_si_hace_falta target source_file)
  file(READ ${source_file} _texto)
  if(NOT _texto MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# qv_tests(LABEL [DEPS ...])
# One test program per tests/LABEL/*_test.cpp (and per test of its area subfolders), each Google Test
# suite of it a CTest test labelled LABEL ("program:Suite") and run on Qt's offscreen platform: one
# process per suite, since a program's start-up costs more than most of its cases. Other .cpp/.h
# files of the folder and its subfolders are shared helpers of its tests; the folder itself is on
# the include path, so the fixtures shared by several areas sit at its root.
function(qv_tests label)
  cmake_parse_arguments(QT "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB_RECURSE _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _helpers EXCLUDE REGEX "_test\\.cpp$")
  # The helpers are compiled once for the folder and their objects linked into each program (one
  # copy per program cost 9 CPU-seconds a file, about 70 times).
  set(_helper_lib "")
  set(_helper_cpp ${_helpers})
  list(FILTER _helper_cpp INCLUDE REGEX "\\.cpp$")
  if(_helper_cpp)
    set(_helper_lib qv_tests_${label}_helpers)
    add_library(${_helper_lib} OBJECT ${_helpers})
    target_include_directories(${_helper_lib} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${_helper_lib} PRIVATE qv_testsupport ${QT_DEPS})
    qv_codigo_de_prueba(${_helper_lib})
  endif()
  foreach(t ${_tests})
    get_filename_component(_n ${t} NAME_WE)
    set(_target ${label}_${_n})
    add_executable(${_target} ${t})
    target_include_directories(${_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${_target} PRIVATE ${_helper_lib} qv_testsupport ${QT_DEPS})
    qv_sin_depuracion(${_target})
    qv_codigo_de_prueba(${_target})
    qv_moc_si_hace_falta(${_target} ${t})
    # A database server started by a test holds the installation's security database: one at a time.
    file(READ ${t} _src)
    set(_lock "")
    if(_src MATCHES "FirebirdServer")
      set(_lock firebird_server)
    endif()
    # The suites are listed when CTest runs, from the program as built.
    set(_include ${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites_include.cmake)
    file(GENERATE OUTPUT ${_include} CONTENT
"set(QV_SUITES_EXE \"$<TARGET_FILE:${_target}>\")
set(QV_SUITES_PREFIX \"${_target}\")
set(QV_SUITES_LABEL \"${label}\")
set(QV_SUITES_LOCK \"${_lock}\")
set(QV_SUITES_TIMEOUT 1800)
set(QV_SUITES_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites.txt\")
include(\"${PROJECT_SOURCE_DIR}/cmake/QvTestSuites.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
  endforeach()
endfunction()
