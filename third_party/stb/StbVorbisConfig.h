// The one configuration of the Vorbis decoder, shared by its implementation (StbVorbis.c) and its
// users, which see declarations only.
#pragma once

// Files are read by our own loader; the decoder only ever sees whole files in memory.
#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1

#ifndef PAIRS_STB_VORBIS_IMPLEMENTATION
#define STB_VORBIS_HEADER_ONLY 1
#endif
// Debian ships the decoder as a header that holds its implementation unless told otherwise.
#include <stb/stb_vorbis.h>
