# The libraries compile their files in batches, each batch one unit: the Qt headers every file
# includes were parsed once per file, most of the compile. A file-scope name (anonymous namespace,
# static) must therefore be unique within its library.
option(QV_UNITY "Compile each library's files in batches of QV_UNITY_LOTE files" ON)
set(QV_UNITY_LOTE 8 CACHE STRING "Files of a library compiled together")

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
    if(QV_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_LOTE})
    endif()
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
# The tests of tests/LABEL/*_test.cpp and of its area subfolders, built into a few test programs: one
# per area folder (LABEL_AREA_test, LABEL_test for the folder itself), split into LABEL_AREA_test_2, _3…
# past QV_TESTS_POR_PROGRAMA files, and the files that start a database server (FirebirdServer, or the
# demo through one: SesionDemoServidor) kept in programs of their own (…_servidor_test), run one at a
# time. Each program compiles its files as one unit: parsing the Qt
# and Google Test headers was two thirds of a test file's compile, and a program per file cost a link
# each. Each Google Test suite is a CTest test labelled LABEL ("program:Suite"), run on Qt's offscreen
# platform in a process of its own. Other .cpp/.h files of the folder and its subfolders are shared
# helpers of its tests; the folder itself is on the include path, so the fixtures shared by several
# areas sit at its root. Where a test file needs more of the build, qv_programa_de_prueba names the
# program it went into.
set(QV_TESTS_POR_PROGRAMA 8 CACHE STRING "Test files compiled together into one test program")
function(qv_tests label)
  cmake_parse_arguments(QT "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(SORT _tests)
  file(GLOB_RECURSE _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _helpers EXCLUDE REGEX "_test\\.cpp$")
  # The helpers are compiled once for the folder and their objects linked into each program.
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
  # Group the files by area folder and by whether they start a database server.
  set(_grupos "")
  foreach(t ${_tests})
    file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${t})
    get_filename_component(_area ${_rel} DIRECTORY)
    string(REPLACE "/" "_" _area "${_area}")
    set(_grupo ${label})
    if(_area)
      set(_grupo ${label}_${_area})
    endif()
    file(READ ${t} _src)
    if(_src MATCHES "FirebirdServer|SesionDemoServidor|EjercicioEnServidor")
      set(_grupo ${_grupo}_servidor)
    endif()
    if(NOT _grupo IN_LIST _grupos)
      list(APPEND _grupos ${_grupo})
      set(_ficheros_${_grupo} "")
    endif()
    list(APPEND _ficheros_${_grupo} ${t})
  endforeach()
  foreach(_grupo ${_grupos})
    set(_trozo "")
    set(_n 0)
    set(_parte 1)
    set(_ficheros ${_ficheros_${_grupo}})
    list(LENGTH _ficheros _total)
    set(_i 0)
    foreach(t ${_ficheros})
      list(APPEND _trozo ${t})
      math(EXPR _n "${_n} + 1")
      math(EXPR _i "${_i} + 1")
      if(_n EQUAL QV_TESTS_POR_PROGRAMA OR _i EQUAL _total)
        set(_target ${_grupo}_test)
        if(_parte GREATER 1)
          set(_target ${_grupo}_test_${_parte})
        endif()
        _qv_programa_de_prueba(${label} ${_target} "${_helper_lib}" "${QT_DEPS}" ${_trozo})
        set(_trozo "")
        set(_n 0)
        math(EXPR _parte "${_parte} + 1")
      endif()
    endforeach()
  endforeach()
endfunction()

# One test program of qv_tests from FILES, compiled as one unit.
function(_qv_programa_de_prueba label target helper_lib deps)
  set(_ficheros ${ARGN})
  add_executable(${target} ${_ficheros})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${helper_lib} qv_testsupport ${deps})
  qv_sin_depuracion(${target})
  qv_codigo_de_prueba(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
  # Two files' internal types of one name (a fixture in an anonymous namespace) are legal in one unit.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  set(_moc FALSE)
  set(_lock "")
  foreach(t ${_ficheros})
    file(READ ${t} _src)
    if(_src MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      set(_moc TRUE)
    endif()
    # A database server started by a test holds the installation's security database: one at a time.
    if(_src MATCHES "FirebirdServer|SesionDemoServidor|EjercicioEnServidor")
      set(_lock firebird_server)
    endif()
    get_filename_component(_n ${t} NAME_WE)
    set_property(GLOBAL PROPERTY QV_PROGRAMA_DE_${label}_${_n} ${target})
  endforeach()
  if(NOT _moc)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
  # The suites are listed when CTest runs, from the program as built.
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
"set(QV_SUITES_EXE \"$<TARGET_FILE:${target}>\")
set(QV_SUITES_PREFIX \"${target}\")
set(QV_SUITES_LABEL \"${label}\")
set(QV_SUITES_LOCK \"${_lock}\")
set(QV_SUITES_TIMEOUT 1800)
set(QV_SUITES_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt\")
include(\"${PROJECT_SOURCE_DIR}/cmake/QvTestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# qv_programa_de_prueba(VAR LABEL NAME): the test program qv_tests built tests/LABEL/…/NAME.cpp into.
function(qv_programa_de_prueba var label name)
  get_property(_t GLOBAL PROPERTY QV_PROGRAMA_DE_${label}_${name})
  if(NOT _t)
    message(FATAL_ERROR "No test program holds ${label}/${name}.cpp")
  endif()
  set(${var} ${_t} PARENT_SCOPE)
endfunction()
