// Loaders of the file-based asset types: textures and sprites (PNG) and audio clips (WAV, OGG).
#pragma once

namespace engine {

// Registers them with the asset store (once; later calls do nothing).
void RegisterStandardLoaders();

}  // namespace engine
