/* The Vorbis decoder's implementation, compiled once here (it is a third-party single file). */
#define PAIRS_STB_VORBIS_IMPLEMENTATION 1
#include "engine/audio/StbVorbisConfig.h"
