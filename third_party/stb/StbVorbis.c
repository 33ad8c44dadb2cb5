/* The Vorbis decoder's implementation, compiled once for the whole build (pairs::stb). */
#define PAIRS_STB_VORBIS_IMPLEMENTATION 1
#include "third_party/stb/StbVorbisConfig.h"
