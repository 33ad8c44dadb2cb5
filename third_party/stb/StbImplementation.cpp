// The one translation unit that compiles the stb libraries the drawing module uses (pairs::stb):
// PNG reading and writing, TrueType rasterising and rectangle packing.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

namespace engine {
// The decoder's failure reason is process-wide and never cleared by stb itself.
void ClearPictureDecoderFailure() { stbi__g_failure_reason = nullptr; }
}  // namespace engine

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

// After the packer, so that stb_truetype uses it instead of its own reduced copy.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
