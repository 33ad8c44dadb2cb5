# Shared CMake helpers: warning flags, the engine's private include root, module and test targets.

# Flags for every target of ours. Shared code must build for the browser too, where exceptions
# are off, so nothing of ours may rely on catching one: the engine and the system compile with
# -fno-exceptions. Tests keep exceptions (GoogleTest uses them internally).
function(pairs_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(PAIRS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(pairs_make_engine_include_root)
  set(root ${CMAKE_BINARY_DIR}/include-engine)
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/engine)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/engine ${root}/engine SYMBOLIC)
  endif()
  set(PAIRS_ENGINE_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

# pairs_engine_module(NAME SOURCES ... [DEPS ...]): a static library of the engine, which sees
# only engine headers.
function(pairs_engine_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PAIRS_ENGINE_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  target_compile_options(${name} PRIVATE -fno-exceptions)
  pairs_warnings(${name})
endfunction()

# pairs_system_module(NAME SOURCES ... [DEPS ...]): a static library of the system itself,
# which includes from the source root.
function(pairs_system_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  target_compile_options(${name} PRIVATE -fno-exceptions)
  pairs_warnings(${name})
endfunction()

# pairs_test(NAME SOURCES ... LIBS ...): one GoogleTest program, its cases discovered by ctest.
# A scheduler bug shows up as a hang, so every case has a timeout.
function(pairs_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  pairs_warnings(${name})
  # The environment goes in through `cmake -E env` in front of every case: the discovered cases'
  # ENVIRONMENT property loses every variable after the first (the list is split on its way).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;PAIRS_SOURCE_DIR=${CMAKE_SOURCE_DIR};PAIRS_CONTENT_DIR=${PAIRS_CONTENT_DIR};SDL_AUDIODRIVER=dummy")
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so that a new module needs no edit
# of its parent.
macro(pairs_add_subdirs)
  file(GLOB _pairs_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _pairs_children)
  foreach(_child ${_pairs_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
