# The browser build (preset `web`): included by project() through CMAKE_PROJECT_INCLUDE, under
# emscripten's toolchain. It gives emscripten the header-only libraries of the system without the
# system's include folder, sets the flags every target of the browser build shares, and defines
# pairs_web_program(), which links a program for the page with the content pack preloaded.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "cmake/Web.cmake is for the emscripten toolchain (cmake --preset web)")
endif()

# The system's /usr/include would put glibc's headers before emscripten's own libc: the
# header-only libraries come through a folder that holds nothing but links to them.
set(PAIRS_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${PAIRS_WEB_INCLUDE})
foreach(lib stb nlohmann)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing (scripts/web-build.sh installs it)")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${PAIRS_WEB_INCLUDE}/${lib} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${PAIRS_WEB_INCLUDE})
# find_package(nlohmann_json) finds the system's package, which names /usr/include: this one
# names the folder of links instead.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/web CACHE PATH "nlohmann_json for the web build" FORCE)

# No exceptions anywhere (the smallest and fastest code; nothing of ours catches one). Its libc++
# has only the experimental coroutine header, which the routines pick and which warns.
add_compile_options(-fno-exceptions -Wno-deprecated-experimental-coroutine)
# Whole-program optimisation at the link: about 10 KB less to download (gzip), for a slower link.
add_compile_options(-flto)
add_link_options(-flto)
# Linking at -O1 and above runs emscripten's JavaScript optimiser, which needs acorn.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# The content pack the program preloads: the one the release build made (its tools run on this
# machine, not in the browser).
set(PAIRS_WEB_CONTENT_DIR ${CMAKE_SOURCE_DIR}/build/content
    CACHE PATH "Content pack preloaded into the browser build")

# pairs_web_program(TARGET): links TARGET as TARGET.js + TARGET.wasm + TARGET.data for the page
# (and for node, which runs it headless), with the content pack at /content of its file system:
# the program's working folder there is the root, so its default content folder is that one.
function(pairs_web_program target)
  set(pack ${PAIRS_WEB_CONTENT_DIR})
  if(NOT EXISTS ${pack}/manifest.json)
    message(FATAL_ERROR "No content pack in ${pack}: build the release preset first "
                        "(scripts/web-build.sh does)")
  endif()
  # The packager does not follow links to folders, and the authored folders of a pack are links
  # into the source tree: every top-level entry goes in by its real path.
  file(GLOB entries RELATIVE ${pack} ${pack}/*)
  list(SORT entries)
  set(preload)
  set(files)
  foreach(entry ${entries})
    file(REAL_PATH ${pack}/${entry} real)
    list(APPEND preload "SHELL:--preload-file \"${real}@/content/${entry}\"")
    if(IS_DIRECTORY ${real})
      file(GLOB_RECURSE inside CONFIGURE_DEPENDS ${real}/*)
      list(APPEND files ${inside})
    else()
      list(APPEND files ${real})
    endif()
  endforeach()
  set(node_files ${CMAKE_SOURCE_DIR}/engine/backend/web/NodeFiles.js)
  target_link_options(${target} PRIVATE ${preload} "SHELL:--extern-pre-js ${node_files}"
    # A run exits with main()'s code (node's exit code) and flushes its output.
    -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1)
  # A changed file of the pack links the program again (that writes the pack's data file).
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${files} ${node_files})
endfunction()
