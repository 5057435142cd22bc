# Build helpers shared by every folder.

set(TARVIX_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers -Woverloaded-virtual -Wsuggest-override)

# Precompiled headers (cmake/pch/): the standard library's and Qt's headers
# most sources include, with GoogleTest's for the tests, compiled once per
# target. Named through the include path, not by their full path, so that a
# checkout in another folder finds them in the compiler cache.
function(tarvix_precompile target header)
  if(TARVIX_PCH)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
    target_precompile_headers(${target} PRIVATE <pch/${header}>)
  endif()
endfunction()

# Unity batches: a target's sources compiled a few at a time, each batch one
# source that includes them, so that the headers they share are read and
# their inline code made once per batch instead of once per file. The batch
# names its files relative to the source folder, so that a checkout in
# another folder finds them in the compiler cache. A source with definitions
# or options of its own, or marked TARVIX_ALONE, compiles alone.
function(tarvix_unity target)
  if(NOT TARVIX_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(batched)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE OUTPUT_VARIABLE path)
    get_source_file_property(alone ${path} TARVIX_ALONE)
    get_source_file_property(definitions ${path} COMPILE_DEFINITIONS)
    get_source_file_property(options ${path} COMPILE_OPTIONS)
    get_source_file_property(generated ${path} GENERATED)
    if(alone OR definitions OR options OR generated)
      continue()
    endif()
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${path} NORMALIZE inside)
    if(inside)
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  set(index 0)
  set(in_batch 0)
  set(content "")
  set(unity_sources)
  foreach(path IN LISTS batched)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL TARVIX_UNITY_BATCH)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
      list(APPEND unity_sources ${file})
      math(EXPR index "${index} + 1")
      set(in_batch 0)
      set(content "")
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/batch_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND unity_sources ${file})
  endif()
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  # GCC takes the sources a batch includes for headers, and a class there
  # that uses a type of its source's anonymous namespace for one that every
  # includer would define apart; each source is included once.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${unity_sources} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  target_sources(${target} PRIVATE ${unity_sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# tarvix_library(<target> [QT <components...>] [LINKS <targets...>])
# One static library per subsystem folder; sources are the folder's *.cpp (and
# any sub-folder listed in SUBDIRS).
function(tarvix_library target)
  cmake_parse_arguments(ARG "" "" "LINKS;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${TARVIX_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  tarvix_precompile(${target} Common.h)
  tarvix_unity(${target})
endfunction()

# tarvix_tests(<folder> [GUI] [LINKS <targets...>] [LABELS <labels...>])
# One GoogleTest executable per test folder, every TEST registered with CTest so
# `ctest -j` runs them in parallel. GUI tests get a QApplication on the
# offscreen platform, the others a QCoreApplication.
function(tarvix_tests folder)
  cmake_parse_arguments(ARG "GUI" "" "LINKS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources} ${ARG_EXTRA_SOURCES})
  target_compile_options(${target} PRIVATE ${TARVIX_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  if(ARG_GUI)
    target_link_libraries(${target} PRIVATE tarvix_test_main_gui)
  else()
    target_link_libraries(${target} PRIVATE tarvix_test_main_core)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  tarvix_precompile(${target} Tests.h)
  tarvix_unity(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

# tarvix_benchmark(<name> <source> LINKS <targets...>)
function(tarvix_benchmark name source)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${TARVIX_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
endfunction()

# tarvix_fuzzer(<name> <source> LINKS <targets...>)
# A libFuzzer target (only with -DTARVIX_FUZZ=ON and clang); see fuzz/README.md.
function(tarvix_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/fuzz/FuzzSupport.h)
  target_compile_options(${name} PRIVATE ${TARVIX_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
