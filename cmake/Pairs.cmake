# Shared CMake helpers: warning flags, the include roots of the layers, module and test targets.

# Flags for every target of ours. Shared code must build for the browser too, where exceptions
# are off, so nothing of ours may rely on catching one: the engine and the system compile with
# -fno-exceptions. Tests keep exceptions (GoogleTest uses them internally).
function(pairs_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(PAIRS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A symbolic link at `link` to `target`, made or corrected at configure time.
function(pairs_link target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE ${link})
  endif()
  get_filename_component(dir ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# A sanitizer build (preset asan) runs the native suite again under the sanitizers; what does not
# depend on how this build's code was compiled (the package, the browser build) is tested by the
# release build alone.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(PAIRS_SANITIZED ON)
else()
  set(PAIRS_SANITIZED OFF)
endif()

# The system's folders: they reach the engine through its public headers only.
set(PAIRS_SYSTEM_FOLDERS toolkit game flow integration network settings)

# What a target can include is what its include folders hold, so each layer compiles against a
# folder of links made here (the build enforces the layers; tests/layering checks the sources):
#   include-engine  all of engine/: the engine's own targets, and no system folder
#   include-public  engine/<module>/*.h, without any detail/ folder (a module's internals) and
#                   without engine/backend/: what every user of an engine module sees
#   include-system  the system's folders (toolkit/, game/, flow/, ...) for the system's targets
# The program (app/), the tests, benchmarks and fuzz targets include from the source root.
# Header links follow the tree: the glob below reruns the configuration when a header is added,
# removed or moved into detail/.
function(pairs_make_include_roots)
  set(engine_root ${CMAKE_BINARY_DIR}/include-engine)
  pairs_link(${CMAKE_SOURCE_DIR}/engine ${engine_root}/engine)

  set(public_root ${CMAKE_BINARY_DIR}/include-public)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/engine/*.h)
  list(FILTER headers EXCLUDE REGEX "^engine/backend/|/detail/")
  file(MAKE_DIRECTORY ${public_root})
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${public_root} ${public_root}/*)
  foreach(link ${present})
    if(NOT link IN_LIST headers)
      file(REMOVE ${public_root}/${link})
    endif()
  endforeach()
  foreach(header ${headers})
    pairs_link(${CMAKE_SOURCE_DIR}/${header} ${public_root}/${header})
  endforeach()

  set(system_root ${CMAKE_BINARY_DIR}/include-system)
  file(MAKE_DIRECTORY ${system_root})
  foreach(dir ${PAIRS_SYSTEM_FOLDERS})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
      pairs_link(${CMAKE_SOURCE_DIR}/${dir} ${system_root}/${dir})
    endif()
  endforeach()

  set(PAIRS_ENGINE_INCLUDE_ROOT ${engine_root} PARENT_SCOPE)
  set(PAIRS_PUBLIC_INCLUDE_ROOT ${public_root} PARENT_SCOPE)
  set(PAIRS_SYSTEM_INCLUDE_ROOT ${system_root} PARENT_SCOPE)
endfunction()

# pairs_engine_module(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...]): a static library of the
# engine. It sees the whole engine and nothing else; its users see the engine's public headers.
function(pairs_engine_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PRIVATE ${PAIRS_ENGINE_INCLUDE_ROOT}
    INTERFACE ${PAIRS_PUBLIC_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE -fno-exceptions)
  pairs_warnings(${name})
endfunction()

# pairs_system_module(NAME SOURCES ... [DEPS ...]): a static library of the system itself. It
# includes the system's folders and, through the engine modules it links, the engine's public
# headers; not the engine's internals, not a backend, not the program.
function(pairs_system_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PAIRS_SYSTEM_INCLUDE_ROOT})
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
