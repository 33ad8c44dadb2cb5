# nlohmann_json for the browser build: the system's header-only library through the web build's
# folder of links (cmake/Web.cmake), never through /usr/include itself.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${PAIRS_WEB_INCLUDE})
endif()
