# The version check of the system's nlohmann_json package itself.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
