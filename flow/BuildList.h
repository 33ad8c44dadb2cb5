// The build list: the scenes of the build in build order (a scene's build index is its place in
// the list), each the content file scenes/<name>.json. The one place their names are written:
// the program starts the engine with BuildList(), and the scene registry, the built-in player and
// the benchmarks name scenes through SceneNames.
#pragma once

#include <string>
#include <vector>

namespace SceneNames {
inline constexpr char kStartup[] = "0 Startup";
inline constexpr char kHome[] = "1 Home";
inline constexpr char kGame[] = "2 Game";
inline constexpr char kFinal[] = "3 Final";
}  // namespace SceneNames

// Every scene of the build, in build order, as the engine's options take them.
inline std::vector<std::string> BuildList() {
  return {SceneNames::kStartup, SceneNames::kHome, SceneNames::kGame, SceneNames::kFinal};
}
