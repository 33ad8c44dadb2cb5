// The OpenGL ES 2.0 / WebGL 1 renderer: atlas pages, one streamed vertex buffer per frame,
// batches of quads that share a GL texture.
//
// Only <GLES2/gl2.h> and what WebGL 1 allows: GLSL #version 100, attribute locations bound
// before linking, no vertex array objects, 16-bit indices, internal format == format, textures
// of any size with CLAMP_TO_EDGE and no mipmaps. Pixels go to the GPU with premultiplied alpha,
// so linear filtering never darkens the edges of transparent pictures. One entry point of
// GL ES 3.0 is used where the platform finds it for a context that has it (see Render).
#include "engine/draw/GlRenderer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/draw/detail/Shaders.h"

namespace engine {

namespace {

constexpr int kPreferredPageSize = 2048;
constexpr int kMaxAtlasPages = 4;
// Each picture in a page has a border of its own edge pixels, so that linear filtering at the
// picture's edge samples the picture and not its neighbour.
constexpr int kAtlasPadding = 1;
// 16-bit indices address 65536 vertices: 16384 quads per draw call.
constexpr int kMaxQuadsPerBatch = 16384;
// A block of white pixels in every page lets solid rectangles join the page's batch.
constexpr int kWhiteBlock = 4;
// How many recent frames' changes are remembered: a target that shows an older frame is drawn
// whole.
constexpr int kMaxTargetAge = 4;
// How far the comparison of two frames looks ahead for a quad put in or taken out.
constexpr std::size_t kLookAhead = 8;
// Changed blocks beyond this many are joined: each block is one more pass over the quads.
constexpr std::size_t kMaxRepaintBlocks = 6;
// Past this many changed quads, or this share of the target, the frame is drawn whole.
constexpr std::size_t kMaxChangedQuads = 64;
constexpr float kWholeRepaintShare = 0.6f;

// GL ES 3.0's copy between framebuffers, and the binding it reads from.
using BlitFramebufferFn = void(GL_APIENTRYP)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                             GLbitfield, GLenum);
constexpr GLenum kReadFramebuffer = 0x8CA8;  // GL_READ_FRAMEBUFFER

// Whether the bound target has several samples a pixel: it cannot be copied from or to pixel for
// pixel.
bool TargetMultisampled() {
  GLint sampleBuffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  return sampleBuffers > 0;
}

// The same blocks on a target of this height turned upside down.
std::vector<PixelRect> UpsideDown(std::vector<PixelRect> blocks, int height) {
  for (PixelRect& r : blocks) r.y = height - r.y - r.height;
  return blocks;
}

// Whether the current context is OpenGL ES 3.0 or later ("OpenGL ES 3.2 Mesa ...").
bool IsEs3OrLater() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const std::string es = "OpenGL ES ";
  if (version == nullptr || std::strncmp(version, es.c_str(), es.size()) != 0) return false;
  return std::atoi(version + es.size()) >= 3;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Joins blocks while that paints no more pixels (they overlap or touch), then the pair that
// adds least while there are too many. False when the rest covers so much of a target of this
// size that drawing it whole costs no more.
bool JoinBlocks(std::vector<PixelRect>& blocks, int width, int height) {
  if (blocks.size() > kMaxChangedQuads) return false;
  while (blocks.size() >= 2) {
    std::size_t a = 0, b = 1;
    long best = 0;
    bool first = true;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      for (std::size_t j = i + 1; j < blocks.size(); ++j) {
        long added = static_cast<long>(Union(blocks[i], blocks[j]).area()) - blocks[i].area() -
                     blocks[j].area();
        if (first || added < best) {
          a = i, b = j, best = added;
          first = false;
        }
      }
    }
    if (best > 0 && blocks.size() <= kMaxRepaintBlocks) break;
    blocks[a] = Union(blocks[a], blocks[b]);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b));
  }
  long area = 0;
  for (const PixelRect& r : blocks) area += r.area();
  return static_cast<float>(area) <= kWholeRepaintShare * static_cast<float>(width) * height;
}

struct Vertex {
  float x, y;
  float u, v;
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex) == 20, "vertex layout is given to GL by hand");

std::uint8_t Premultiply(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(c) * a + 127) / 255);
}

Color32 Premultiplied(Color32 c) {
  if (c.a == 255) return c;
  return {Premultiply(c.r, c.a), Premultiply(c.g, c.a), Premultiply(c.b, c.a), c.a};
}

// Where a vertex lands on a target of this size, in pixels from its bottom-left corner.
Vec2 OnTarget(const Mat4& viewProjection, const Vertex& v, int width, int height) {
  const float* m = viewProjection.m;
  const float w = m[3] * v.x + m[7] * v.y + m[15];
  return {((m[0] * v.x + m[4] * v.y + m[12]) / w + 1) * 0.5f * static_cast<float>(width),
          ((m[1] * v.x + m[5] * v.y + m[13]) / w + 1) * 0.5f * static_cast<float>(height)};
}

Color32 PremultipliedTint(Color c) {
  float a = Clamp01(c.a);
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  return {byte(c.r * a), byte(c.g * a), byte(c.b * a), byte(a)};
}

GLuint Compile(GLenum type, const std::string& source, std::string* log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string info(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, info.data());
    if (log) *log = info.c_str();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// GLSL 1.20 for desktop GL 2.1 contexts that do not take GLSL ES 1.00: only the version line
// differs, the precision statements sit behind GL_ES.
std::string ToDesktopGlsl(const char* source) {
  std::string s = source;
  const std::string es = "#version 100";
  if (s.compare(0, es.size(), es) == 0) s.replace(0, es.size(), "#version 120");
  return s;
}

GLuint Link(const std::string& vs, const std::string& fs, std::string* log) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, log);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glBindAttribLocation(program, shaders::kPositionLocation, "aPosition");
  glBindAttribLocation(program, shaders::kUvLocation, "aUv");
  glBindAttribLocation(program, shaders::kColorLocation, "aColor");
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string info(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, info.data());
    if (log) *log = info.c_str();
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

GLuint NewTexture() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

}  // namespace

struct GlRenderer::Impl {
  // Pages stay where they are made: the packer's state points into itself.
  struct Page {
    GLuint texture = 0;
    stbrp_context packer{};
    std::vector<stbrp_node> nodes;
    int liveSlots = 0;
    float whiteU = 0, whiteV = 0;
  };

  // What the renderer knows of one Texture.
  struct Entry {
    std::weak_ptr<Texture> texture;
    int page = -1;     // atlas page, or -1 for a GL texture of its own
    GLuint own = 0;    // that texture
    int x = 0, y = 0;  // the picture's bottom-left pixel in its page
    int width = 0, height = 0;
    std::uint64_t uploadedVersion = 0;
    bool placed = false;
    bool tooLarge = false;
    bool opaque = false;  // every pixel uploaded last had full alpha
    bool flat = false;    // and were all of one colour: this one, premultiplied
    Color32 flatColor;
  };

  // Quads in a run with one texture and one blend state. Opaque quads are drawn without
  // blending: the result is the same pixels (full alpha replaces what lies beneath), and a
  // software rasteriser saves reading back the frame under every covered pixel.
  struct Batch {
    GLuint texture;
    bool blend;
    bool plain;  // every vertex white: drawn by the program that only samples
    int firstVertex;
    int quads;
  };

  // A linked program and where its uniforms are.
  struct Program {
    GLuint id = 0;
    GLint viewProjection = -1, add = -1;
    Mat4 matrix;  // the view-projection it was last given
    bool matrixGiven = false;
  };
  // Texture times vertex colour, plus uAdd; the texture alone, for quads drawn untinted (most of
  // a scene); and the vertex colour alone, for a fade blended over a copied picture. A software
  // rasteriser shades the second and the third for much less: no colour to interpolate and
  // multiply, or no texture to sample, for each pixel.
  Program tinted, plain, solid;
  std::array<Program*, 3> Programs() { return {&tinted, &plain, &solid}; }
  const Program* inUse = nullptr;
  Mat4 matrix;  // the view-projection of the draws that follow
  GLuint vertexBuffer = 0, indexBuffer = 0;
  bool desktopGlsl = false;
  // The platform's copy between framebuffers (GL ES 3.0); null where there is none (ES 2.0,
  // WebGL 1).
  BlitFramebufferFn blitFramebuffer = nullptr;
  bool bgraTextures = false;  // textures may be given in the BGRA layout (EXT extension)
  int pageSize = kPreferredPageSize;
  int maxTextureSize = kPreferredPageSize;

  std::vector<std::unique_ptr<Page>> pages;
  std::unordered_map<std::uint64_t, Entry> entries;
  std::vector<Vertex> vertices;
  std::vector<Batch> batches;
  std::vector<GLuint> quadTextures;  // the GL texture of each quad of the frame
  // Each quad's colour where it is one colour all over (a solid, a one-colour picture tinted).
  std::vector<std::optional<Color32>> quadColors;
  // A picture on its way to the GPU, with its border: kept while a frame uploads, freed after.
  std::vector<Color32> padded;

  // The frame's first quads as they were drawn, kept as a picture of the whole viewport: while a
  // frame begins with the same quads as the one before (the board's background under the cards
  // that move), the picture is copied back pixel for pixel instead of drawing them again.
  struct Underlay {
    GLuint texture = 0;
    GLenum format = 0;  // of the texture as specified; 0 before it is
    int width = 0, height = 0;
    int quads = 0;  // of the frame's first quads it holds; 0 while it holds none
  };
  Underlay underlay;
  // What the previous frame drew, to find how many first quads this one shares with it.
  struct LastFrame {
    std::vector<Vertex> vertices;
    std::vector<GLuint> quadTextures;
    std::vector<PixelRect> quadBounds;
    Mat4 viewProjection;
    Color clearColor;
    int width = 0, height = 0;
    GLint framebuffer = -1;
  };
  LastFrame last;
  // The GL textures whose pixels changed since the last frame was drawn (uploads, pages started
  // over): a quad that samples one may draw differently where it did not move.
  std::vector<GLuint> changedTextures;
  // The pixels each quad of the frame covers, a pixel more on each side for rounding.
  std::vector<PixelRect> quadBounds;
  // What the target holds when the next frame begins (see SetTargetAge).
  int targetAge = 0;
  bool targetExact = true;  // the target's pixels are those of the last frame drawn in order
  // The quads under a fade, kept as a picture of their own while the fade goes on (see Draw).
  struct Below {
    GLuint texture = 0, framebuffer = 0;
    int width = 0, height = 0;
    bool current = false;      // holds the last frame's quads under its fade
    bool unavailable = false;  // the GPU cannot draw into a texture
  };
  Below below;
  // What each recent frame changed against the one before it, newest last; `whole` when that
  // is not known (another size, camera or target).
  struct Changes {
    bool whole = true;
    std::vector<PixelRect> blocks;
  };
  std::deque<Changes> history;
  std::vector<PixelRect> damage;  // what the last frame changed in the target
  // Font pages drawn this frame, held until the next frame begins: a font may drop its pages
  // and start new ones while the frame is being built.
  std::vector<std::shared_ptr<Texture>> keepAlive;
  std::vector<Entry*> ownTouched;
  RenderStats stats;

  ~Impl() {
    for (auto& [id, e] : entries) {
      if (e.own) glDeleteTextures(1, &e.own);
    }
    for (auto& p : pages) glDeleteTextures(1, &p->texture);
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
    for (Program* p : Programs()) {
      if (p->id) glDeleteProgram(p->id);
    }
    if (underlay.texture) glDeleteTextures(1, &underlay.texture);
    if (below.framebuffer) glDeleteFramebuffers(1, &below.framebuffer);
    if (below.texture) glDeleteTextures(1, &below.texture);
  }

  // Makes the picture under a fade the target's size; false when no texture can be drawn into.
  bool PrepareBelow(int width, int height, GLint target) {
    if (below.unavailable) return false;
    if (below.texture && below.width == width && below.height == height) return true;
    if (!below.texture) {
      below.texture = NewTexture();
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glGenFramebuffers(1, &below.framebuffer);
    }
    below.width = width;
    below.height = height;
    below.current = false;
    glBindFramebuffer(GL_FRAMEBUFFER, below.framebuffer);
    // Copied to a window, the picture is a plain copy of rows where its layout is the window's:
    // BGRA on the desktop's drivers. RGBA where that cannot be drawn into.
    for (GLenum format : {bgraTextures && blitFramebuffer ? GL_BGRA_EXT : GL_RGBA, GL_RGBA}) {
      glBindTexture(GL_TEXTURE_2D, below.texture);
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                   GL_UNSIGNED_BYTE, nullptr);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, below.texture, 0);
      below.unavailable = glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE;
      if (!below.unavailable) break;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    return !below.unavailable;
  }

  // Whether the frame's last quad is a fade over the whole target: one translucent colour.
  bool IsFade(int q, const Mat4& vp, int width, int height) const {
    const std::optional<Color32>& c = quadColors[static_cast<std::size_t>(q)];
    return c && c->a < 255 && CoversTarget(q, vp, width, height);
  }

  // Whether this frame is drawn into the same target as the previous one, with the same camera:
  // then equal quads from unchanged textures give equal pixels.
  bool SameSetupAsLastFrame(const Mat4& vp, const Color& clear, int width, int height,
                            GLint framebuffer) const {
    return width == last.width && height == last.height && framebuffer == last.framebuffer &&
           clear == last.clearColor && std::memcmp(vp.m, last.viewProjection.m, sizeof vp.m) == 0;
  }

  bool Changed(GLuint texture) const {
    return std::find(changedTextures.begin(), changedTextures.end(), texture) !=
           changedTextures.end();
  }
  void MarkChanged(GLuint texture) {
    if (!Changed(texture)) changedTextures.push_back(texture);
  }

  // Whether quad `before` of the previous frame and quad `now` of this one draw the same.
  bool SameQuad(std::size_t before, std::size_t now) const {
    return last.quadTextures[before] == quadTextures[now] &&
           std::memcmp(&last.vertices[before * 4], &vertices[now * 4], 4 * sizeof(Vertex)) == 0 &&
           !Changed(quadTextures[now]);
  }

  // How many first quads this frame shares with the previous one (of the same setup).
  int QuadsSharedWithLastFrame() const {
    std::size_t n = std::min(quadTextures.size(), last.quadTextures.size());
    std::size_t shared = 0;
    while (shared < n && SameQuad(shared, shared)) ++shared;
    return static_cast<int>(shared);
  }

  void FindQuadBounds(const Mat4& vp, int width, int height) {
    quadBounds.resize(quadTextures.size());
    for (std::size_t q = 0; q < quadTextures.size(); ++q) {
      float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
      for (std::size_t k = 0; k < 4; ++k) {
        const Vec2 p = OnTarget(vp, vertices[q * 4 + k], width, height);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
      PixelRect& r = quadBounds[q];
      if (!(x0 <= x1 && y0 <= y1)) {  // not a number: anywhere
        r = {0, 0, width, height};
        continue;
      }
      auto clamped = [](float v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit)));
      };
      int left = clamped(std::floor(x0) - 1, width), bottom = clamped(std::floor(y0) - 1, height);
      r = {left, bottom, clamped(std::ceil(x1) + 1, width) - left,
           clamped(std::ceil(y1) + 1, height) - bottom};
    }
  }

  // Whether quad q's corners, on screen, make an upright rectangle holding the whole target.
  bool CoversTarget(int q, const Mat4& vp, int width, int height) const {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float x[4], y[4];
    for (int k = 0; k < 4; ++k) {
      const Vec2 p = OnTarget(vp, vertices[static_cast<std::size_t>(q * 4 + k)], width, height);
      x[k] = p.x;
      y[k] = p.y;
    }
    // Corners go round the rectangle: each edge runs along x or along y.
    const bool upright = (y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0]) ||
                         (x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0]);
    return upright && *std::min_element(x, x + 4) <= 0 && *std::max_element(x, x + 4) >= w &&
           *std::min_element(y, y + 4) <= 0 && *std::max_element(y, y + 4) >= h;
  }

  // The last quad drawn without blending that covers the whole target: nothing before it
  // shows. -1 when there is none.
  int LastOpaqueCover(const Mat4& vp, int width, int height) const {
    for (auto b = batches.rbegin(); b != batches.rend(); ++b) {
      if (b->blend) continue;
      const int first = b->firstVertex / 4;
      for (int q = first + b->quads - 1; q >= first; --q) {
        if (CoversTarget(q, vp, width, height)) return q;
      }
    }
    return -1;
  }

  // What changed since the previous frame (of the same setup): the pixels of every quad of
  // either frame that is not matched with an equal one of the other. The matches keep the order
  // of both frames (a walk that looks a few quads ahead for one put in or taken out), so a pixel
  // outside the changes is covered by equal quads in the same order, and shows the same.
  // Only the first `before` and `now` quads of the two frames are compared.
  Changes ChangesSinceLastFrame(std::size_t before, std::size_t now) const {
    Changes c{false, {}};
    auto add = [&c](const PixelRect& r) {
      if (r.area() > 0) c.blocks.push_back(r);
    };
    std::size_t i = 0, j = 0;
    while (i < before && j < now && c.blocks.size() <= kMaxChangedQuads) {
      if (SameQuad(i, j)) {
        ++i, ++j;
        continue;
      }
      std::size_t taken = 1, put = 1;  // by default, the quad changed where it is
      for (std::size_t k = 1; k <= kLookAhead; ++k) {
        if (i + k < before && SameQuad(i + k, j)) {
          taken = k, put = 0;
          break;
        }
        if (j + k < now && SameQuad(i, j + k)) {
          taken = 0, put = k;
          break;
        }
      }
      for (; taken > 0; --taken) add(last.quadBounds[i++]);
      for (; put > 0; --put) add(quadBounds[j++]);
    }
    for (; i < before; ++i) add(last.quadBounds[i]);
    for (; j < now; ++j) add(quadBounds[j]);
    if (c.blocks.size() > kMaxChangedQuads) return {};
    return c;
  }

  // The blocks to repaint in a target that shows the frame `targetAge` frames ago: what this
  // frame and the ones since that frame changed. False when the frame is to be drawn whole.
  bool RepaintBlocks(int age, int width, int height, std::vector<PixelRect>& blocks) const {
    if (age <= 0 || age > static_cast<int>(history.size())) return false;
    blocks.clear();
    for (auto it = history.rbegin(); it != history.rbegin() + age; ++it) {
      if (it->whole) return false;
      blocks.insert(blocks.end(), it->blocks.begin(), it->blocks.end());
    }
    return JoinBlocks(blocks, width, height);
  }

  // Copies what the target shows now into the underlay; false when the target cannot be read
  // that way (a multisampled one).
  bool KeepUnderlay(int width, int height) {
    if (TargetMultisampled()) return false;
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    GLenum format = alphaBits > 0 ? GL_RGBA : GL_RGB;
    if (!underlay.texture) {
      underlay.texture = NewTexture();
      // Read back at one texel per pixel: the nearest texel is the pixel itself.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
      glBindTexture(GL_TEXTURE_2D, underlay.texture);
    }
    if (format != underlay.format || width != underlay.width || height != underlay.height) {
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                   GL_UNSIGNED_BYTE, nullptr);
      underlay.format = format;
      underlay.width = width;
      underlay.height = height;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    return true;
  }

  // Draws quads [from, to) again within each block, each block from its clear up (none when a
  // quad that covers the target comes first): the quads outside it are cut away by the scissor
  // before any pixel is shaded.
  void Repaint(const std::vector<PixelRect>& blocks, bool clear, int from, int to, bool& blending) {
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& r : blocks) {
      glScissor(r.x, r.y, r.width, r.height);
      if (clear) glClear(GL_COLOR_BUFFER_BIT);
      DrawQuads(from, to, blending);
    }
    glDisable(GL_SCISSOR_TEST);
  }

  // Draws the frame's quads [from, to), batch by batch; the blend state follows the batches.
  void DrawQuads(int from, int to, bool& blending) {
    for (const Batch& b : batches) {
      int first = b.firstVertex / 4;
      int begin = std::max(from, first), end = std::min(to, first + b.quads);
      if (begin >= end) continue;
      DrawRun(b.plain ? plain : tinted, b.texture, b.blend, begin * 4, end - begin, blending);
    }
  }

  void Use(Program& p) {
    if (inUse != &p) {
      glUseProgram(p.id);
      inUse = &p;
    }
    if (!p.matrixGiven || std::memcmp(p.matrix.m, matrix.m, sizeof matrix.m) != 0) {
      glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, matrix.m);
      p.matrix = matrix;
      p.matrixGiven = true;
    }
  }

  void DrawRun(Program& program, GLuint texture, bool blend, int firstVertex, int quads,
               bool& blending) {
    Use(program);
    auto offset = static_cast<std::uintptr_t>(firstVertex) * sizeof(Vertex);
    auto at = [offset](std::size_t field) { return reinterpret_cast<const void*>(offset + field); };
    glVertexAttribPointer(shaders::kPositionLocation, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          at(offsetof(Vertex, x)));
    glVertexAttribPointer(shaders::kUvLocation, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          at(offsetof(Vertex, u)));
    glVertexAttribPointer(shaders::kColorLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          at(offsetof(Vertex, r)));
    if (blend != blending) {
      if (blend) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
      blending = blend;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
    ++stats.drawCalls;
  }

  // How a frame is drawn, decided before any GL call.
  struct FramePlan {
    int quads = 0;
    bool sameSetup = false;  // as the last frame's (SameSetupAsLastFrame)
    // The frame is repainted over what the target holds, in these blocks; else drawn whole.
    bool partial = false;
    std::vector<PixelRect> repaint;
    int shared = 0;      // first quads equal to the last frame's
    int cover = -1;      // the last opaque quad that covers the target; -1: none
    int firstShown = 0;  // quads before it are hidden
    // The last quad is a fade applied while the picture under it is copied (see PlanFrame);
    // that picture is repainted in `belowRepaint` when `belowPartial`, else whole.
    bool fold = false;
    bool belowPartial = false;
    std::vector<PixelRect> belowRepaint;
    int underlaid = 0;  // first quads shown by the kept picture
  };

  FramePlan PlanFrame(const Mat4& vp, const Color& clear, int width, int height,
                      GLint framebuffer) {
    FramePlan p;
    p.quads = static_cast<int>(quadTextures.size());
    p.sameSetup = SameSetupAsLastFrame(vp, clear, width, height, framebuffer);
    FindQuadBounds(vp, width, height);
    history.push_back(p.sameSetup ? ChangesSinceLastFrame(last.quadTextures.size(),
                                                          static_cast<std::size_t>(p.quads))
                                  : Changes{});
    if (history.size() > static_cast<std::size_t>(kMaxTargetAge)) history.pop_front();
    // After a fade was applied in the copy, the target's pixels may differ from those of the
    // frame drawn in order by a rounding: the frame after it is drawn whole.
    p.partial = RepaintBlocks(targetExact ? targetAge : 0, width, height, p.repaint);
    p.shared = p.sameSetup ? QuadsSharedWithLastFrame() : 0;
    // The underlay holds first quads of an earlier frame; each frame since began with them.
    if (underlay.quads > p.shared) underlay.quads = 0;
    // A full-screen opaque picture (a fade at its darkest, a loading screen) hides everything
    // before it: that is neither drawn nor cleared for.
    p.cover = LastOpaqueCover(vp, width, height);
    p.firstShown = std::max(p.cover, 0);
    // A fade (the frame's last quad, over the whole target in one translucent colour) that
    // changed makes the frame a whole one. The quads under it are then kept as a picture of
    // their own, repainted where they changed, and the fade is applied as that picture is
    // copied to the target: one pass over the target instead of two or more.
    const int top = p.quads - 1;
    p.fold = !p.partial && top > p.cover && IsFade(top, vp, width, height) &&
             PrepareBelow(width, height, framebuffer);
    if (p.fold && below.current && p.sameSetup && !last.quadTextures.empty()) {
      Changes c =
          ChangesSinceLastFrame(last.quadTextures.size() - 1, static_cast<std::size_t>(top));
      p.belowRepaint = std::move(c.blocks);
      p.belowPartial = !c.whole && JoinBlocks(p.belowRepaint, width, height);
    }
    // A frame repainted over an earlier one needs no kept picture, nor one whose kept quads
    // are hidden, nor a fade's.
    p.underlaid = p.partial || p.fold || p.cover > 0 ? 0 : underlay.quads;
    return p;
  }

  // Draws the planned frame into the bound target.
  void Render(const FramePlan& p, const Mat4& vp, const Color& clear, int width, int height,
              GLint framebuffer) {
    stats.hiddenQuads = p.firstShown;
    stats.foldedQuads = p.fold ? 1 : 0;
    damage = p.partial ? p.repaint : std::vector<PixelRect>{PixelRect{0, 0, width, height}};
    long repainted = 0;
    for (const PixelRect& r : damage) repainted += r.area();
    stats.repaintedShare =
        static_cast<float>(repainted) / (static_cast<float>(width) * static_cast<float>(height));
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    if (!p.partial && p.underlaid == 0 && p.cover < 0 && !p.fold) glClear(GL_COLOR_BUFFER_BIT);
    below.current = p.fold;
    targetExact = !p.fold;
    if (vertices.empty()) {
      bool blending = false;
      if (p.partial) Repaint(p.repaint, true, 0, 0, blending);
      return;
    }
    // The underlay's quad, in clip space, after the frame's own.
    const Vertex screen[4] = {{-1, -1, 0, 0, 255, 255, 255, 255},
                              {1, -1, 1, 0, 255, 255, 255, 255},
                              {1, 1, 1, 1, 255, 255, 255, 255},
                              {-1, 1, 0, 1, 255, 255, 255, 255}};
    const int screenVertex = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), screen, screen + 4);
    // The picture under a fade, copied: each pixel times what the fade lets through, plus the
    // fade's premultiplied colour (uAdd).
    const int top = p.quads - 1;
    const Color32 fade = p.fold ? *quadColors[static_cast<std::size_t>(top)] : Color32{};
    const auto through = static_cast<std::uint8_t>(255 - fade.a);
    for (Vertex v : screen) {
      v.r = v.g = v.b = v.a = through;
      vertices.push_back(v);
    }
    // Or the fade alone, blended over that picture copied as it is.
    for (Vertex v : screen) {
      v.r = fade.r, v.g = fade.g, v.b = fade.b, v.a = fade.a;
      vertices.push_back(v);
    }

    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bool blending = true;
    glEnable(GL_BLEND);
    inUse = nullptr;
    for (Program* program : Programs()) program->matrixGiven = false;
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STREAM_DRAW);
    vertices.resize(static_cast<std::size_t>(screenVertex));
    const Mat4 identity = Mat4::TRS({0, 0, 0}, Quat::Identity(), {1, 1, 1});
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glEnableVertexAttribArray(shaders::kPositionLocation);
    glEnableVertexAttribArray(shaders::kUvLocation);
    glEnableVertexAttribArray(shaders::kColorLocation);
    matrix = vp;
    if (p.fold) {
      // Where the platform copies between framebuffers, the picture is kept upside down and
      // copied with the fade blended over it after: Mesa stores a window's rows top first and a
      // texture's bottom first, so the copy that turns the picture over is one of whole rows,
      // which a software rasteriser does in a fraction of the time of a pass that samples it.
      const bool copyRows = blitFramebuffer != nullptr && !TargetMultisampled();
      glBindFramebuffer(GL_FRAMEBUFFER, below.framebuffer);
      if (copyRows) matrix = Mat4::TRS({0, 0, 0}, Quat::Identity(), {1, -1, 1}) * vp;
      if (p.belowPartial) {
        Repaint(copyRows ? UpsideDown(p.belowRepaint, height) : p.belowRepaint, p.cover < 0,
                p.firstShown, top, blending);
      } else {
        if (p.cover < 0) glClear(GL_COLOR_BUFFER_BIT);
        DrawQuads(p.firstShown, top, blending);
      }
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
      matrix = identity;
      if (copyRows) {
        glBindFramebuffer(kReadFramebuffer, below.framebuffer);
        blitFramebuffer(0, height, width, 0, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        DrawRun(solid, 0, true, screenVertex + 8, 1, blending);
      } else {
        Use(tinted);
        glUniform4f(tinted.add, fade.r / 255.0f, fade.g / 255.0f, fade.b / 255.0f, fade.a / 255.0f);
        DrawRun(tinted, below.texture, false, screenVertex + 4, 1, blending);
        glUniform4f(tinted.add, 0, 0, 0, 0);
      }
    } else if (p.partial) {
      // Over what the target still shows.
      Repaint(p.repaint, p.cover < 0, p.firstShown, p.quads, blending);
    } else {
      if (p.underlaid > 0) {
        matrix = identity;
        DrawRun(plain, underlay.texture, false, screenVertex, 1, blending);
        matrix = vp;
        stats.underlaidQuads = p.underlaid;
      }
      int from = std::max(p.underlaid, p.firstShown);
      if (p.cover <= 0 && p.shared > p.underlaid) {
        // The first `shared` quads stood still since the last frame, more than the kept
        // picture holds (a card came to rest on the board): the rest of them are drawn over it
        // once more and the picture is kept anew with them.
        DrawQuads(p.underlaid, p.shared, blending);
        if (KeepUnderlay(width, height)) underlay.quads = p.shared;
        from = p.shared;
      }
      DrawQuads(from, p.quads, blending);
    }
    glDisableVertexAttribArray(shaders::kPositionLocation);
    glDisableVertexAttribArray(shaders::kUvLocation);
    glDisableVertexAttribArray(shaders::kColorLocation);
  }

  // Four of the largest fit in a page, borders and the white block included.
  int atlasMaxSide() const { return (pageSize - kWhiteBlock) / 2 - 2 * kAtlasPadding; }

  void ResetPacker(Page& p) {
    MarkChanged(p.texture);
    p.nodes.assign(static_cast<std::size_t>(pageSize), stbrp_node{});
    stbrp_init_target(&p.packer, pageSize, pageSize, p.nodes.data(),
                      static_cast<int>(p.nodes.size()));
    p.liveSlots = 0;
    // The white block goes first, so every page can draw solid rectangles.
    stbrp_rect white{};
    white.w = white.h = kWhiteBlock;
    stbrp_pack_rects(&p.packer, &white, 1);
    std::vector<Color32> pixels(kWhiteBlock * kWhiteBlock, Color32{255, 255, 255, 255});
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, white.x, white.y, kWhiteBlock, kWhiteBlock, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels.data());
    p.whiteU = (static_cast<float>(white.x) + kWhiteBlock * 0.5f) / static_cast<float>(pageSize);
    p.whiteV = (static_cast<float>(white.y) + kWhiteBlock * 0.5f) / static_cast<float>(pageSize);
  }

  bool AddPage() {
    if (static_cast<int>(pages.size()) >= kMaxAtlasPages) return false;
    auto p = std::make_unique<Page>();
    p->texture = NewTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pageSize, pageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    pages.push_back(std::move(p));
    ResetPacker(*pages.back());
    return true;
  }

  // The picture with a border of repeated edge pixels, premultiplied, in `out` (whose memory is
  // kept from one upload to the next).
  static void PaddedPixels(const Texture& t, int pad, std::vector<Color32>& out) {
    const int w = t.width(), h = t.height();
    const int pw = w + 2 * pad, ph = h + 2 * pad;
    out.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph));
    const std::vector<Color32>& in = t.GetPixels();
    for (int y = 0; y < ph; ++y) {
      const Color32* src = in.data() + static_cast<std::size_t>(w) * std::clamp(y - pad, 0, h - 1);
      Color32* dst = out.data() + static_cast<std::size_t>(pw) * y;
      const Color32 left = Premultiplied(src[0]), right = Premultiplied(src[w - 1]);
      std::fill(dst, dst + pad, left);
      std::transform(src, src + w, dst + pad, Premultiplied);
      std::fill(dst + pad + w, dst + pw, right);
    }
  }

  void Upload(Entry& e, const Texture& t) {
    // A picture's first pixels in a fresh atlas slot change nothing any quad drew before. Any
    // other upload may: new pixels where an earlier frame sampled, or a new texture of its own
    // under the name of one deleted. Only the quads that sample that texture are affected.
    if (e.page < 0 || e.uploadedVersion != 0)
      MarkChanged(e.page < 0 ? e.own : pages[static_cast<std::size_t>(e.page)]->texture);
    const std::vector<Color32>& source = t.GetPixels();
    e.opaque = std::all_of(source.begin(), source.end(), [](Color32 c) { return c.a == 255; });
    e.flat = !source.empty() && std::all_of(source.begin(), source.end(), [&](Color32 c) {
      return std::memcmp(&c, &source.front(), sizeof c) == 0;
    });
    if (e.flat) e.flatColor = Premultiplied(source.front());
    PaddedPixels(t, e.page >= 0 ? kAtlasPadding : 0, padded);
    if (e.page >= 0) {
      glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(e.page)]->texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, e.x - kAtlasPadding, e.y - kAtlasPadding,
                      t.width() + 2 * kAtlasPadding, t.height() + 2 * kAtlasPadding, GL_RGBA,
                      GL_UNSIGNED_BYTE, padded.data());
    } else {
      glBindTexture(GL_TEXTURE_2D, e.own);
      if (e.uploadedVersion == 0) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     padded.data());
      } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        padded.data());
      }
    }
    e.uploadedVersion = t.version();
    t.PixelsUploaded();
    ++stats.textureUploads;
  }

  void Release(Entry& e) {
    if (e.own) {
      glDeleteTextures(1, &e.own);
      e.own = 0;
    }
    if (e.page >= 0 && e.placed) {
      Page& p = *pages[static_cast<std::size_t>(e.page)];
      // A page whose pictures are all gone starts empty again (the packer cannot free one slot).
      if (--p.liveSlots == 0) ResetPacker(p);
    }
    e.page = -1;
    e.placed = false;
    e.uploadedVersion = 0;
  }

  void MakeOwn(Entry& e, const Texture& t) {
    e.page = -1;
    e.own = NewTexture();
    e.width = t.width();
    e.height = t.height();
    e.placed = true;
    e.uploadedVersion = 0;
  }

  // Packs pictures into the pages: as many as fit into the existing pages, then new pages;
  // returns those that found no room.
  std::vector<std::pair<Entry*, const Texture*>> Pack(
      std::vector<std::pair<Entry*, const Texture*>> pending) {
    for (std::size_t pageIndex = 0; !pending.empty(); ++pageIndex) {
      if (pageIndex >= pages.size() && !AddPage()) break;
      Page& page = *pages[pageIndex];
      std::vector<stbrp_rect> rects(pending.size());
      for (std::size_t i = 0; i < pending.size(); ++i) {
        rects[i] = {};
        rects[i].id = static_cast<int>(i);
        rects[i].w = pending[i].second->width() + 2 * kAtlasPadding;
        rects[i].h = pending[i].second->height() + 2 * kAtlasPadding;
      }
      stbrp_pack_rects(&page.packer, rects.data(), static_cast<int>(rects.size()));
      std::vector<std::pair<Entry*, const Texture*>> left;
      for (const stbrp_rect& r : rects) {
        auto [e, t] = pending[static_cast<std::size_t>(r.id)];
        if (!r.was_packed) {
          left.push_back({e, t});
          continue;
        }
        e->page = static_cast<int>(pageIndex);
        e->x = r.x + kAtlasPadding;
        e->y = r.y + kAtlasPadding;
        e->width = t->width();
        e->height = t->height();
        e->placed = true;
        e->uploadedVersion = 0;
        ++page.liveSlots;
        Upload(*e, *t);
      }
      pending = std::move(left);
    }
    return pending;
  }

  Entry& EntryFor(const std::shared_ptr<Texture>& t) {
    auto [it, inserted] = entries.try_emplace(t->id());
    if (inserted) it->second.texture = t;
    return it->second;
  }

  // Drops what belongs to textures nobody holds any more.
  void Purge() {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second.texture.expired()) {
        Release(it->second);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Makes sure every texture of the frame's quads has a place on the GPU and current pixels.
  void PrepareQuadTextures(const DrawList& list, const std::vector<std::uint32_t>& order) {
    std::vector<std::pair<Entry*, const Texture*>> pending;
    std::vector<const std::shared_ptr<Texture>*> used;
    std::unordered_set<std::uint64_t> seen;
    for (std::uint32_t index : order) {
      const DrawItem& item = list.items()[index];
      if (item.kind != DrawKind::Quad) continue;
      const std::shared_ptr<Texture>& t = list.quads()[item.index].texture;
      if (!t || t->empty() || !seen.insert(t->id()).second) continue;
      used.push_back(&t);
      Entry& e = EntryFor(t);
      if (e.tooLarge) continue;
      if (e.placed && (e.width != t->width() || e.height != t->height())) Release(e);
      if (e.placed) {
        if (e.uploadedVersion != t->version()) Upload(e, *t);
        continue;
      }
      if (t->width() > maxTextureSize || t->height() > maxTextureSize) {
        Log::Warning(Format("A texture of {0}x{1} is larger than this GPU allows ({2}); not drawn",
                            t->width(), t->height(), maxTextureSize));
        e.tooLarge = true;
        continue;
      }
      bool fitsAtlas =
          t->atlasAllowed() && t->width() <= atlasMaxSide() && t->height() <= atlasMaxSide();
      if (!fitsAtlas) {
        MakeOwn(e, *t);
        Upload(e, *t);
        continue;
      }
      pending.push_back({&e, t.get()});
    }
    if (pending.empty()) return;
    // One call for all of them: the packer sorts by height only within a call.
    pending = Pack(std::move(pending));
    if (pending.empty()) return;
    // The pages are full of pictures from earlier frames: start the pages over with only what
    // this frame draws.
    for (auto& [id, e] : entries) {
      if (e.page >= 0) {
        e.page = -1;
        e.placed = false;
        e.uploadedVersion = 0;
      }
    }
    for (auto& p : pages) ResetPacker(*p);
    pending.clear();
    for (const std::shared_ptr<Texture>* t : used) {
      Entry& e = entries[(*t)->id()];
      if (!e.placed && !e.tooLarge) pending.push_back({&e, t->get()});
    }
    pending = Pack(std::move(pending));
    // More than all pages hold in one frame: the rest get textures of their own.
    for (auto [e, t] : pending) {
      MakeOwn(*e, *t);
      Upload(*e, *t);
    }
  }

  void Emit(GLuint texture, bool blend, const Vertex (&quad)[4]) {
    const bool white = std::all_of(quad, quad + 4, [](const Vertex& v) {
      return v.r == 255 && v.g == 255 && v.b == 255 && v.a == 255;
    });
    if (batches.empty() || batches.back().texture != texture || batches.back().blend != blend ||
        batches.back().plain != white || batches.back().quads >= kMaxQuadsPerBatch) {
      batches.push_back({texture, blend, white, static_cast<int>(vertices.size()), 0});
    }
    vertices.insert(vertices.end(), quad, quad + 4);
    quadTextures.push_back(texture);
    quadColors.emplace_back();
    ++batches.back().quads;
    ++stats.quads;
    if (!blend) ++stats.opaqueQuads;
  }

  // Four corners of a local rectangle through the matrix, with their texture coordinates.
  void EmitRect(GLuint texture, bool blend, const Mat4& m, float x0, float y0, float x1, float y1,
                float u0, float v0, float u1, float v1, Color32 c) {
    Vertex quad[4];
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
      Vec3 p = m.TransformPoint({xs[i], ys[i], 0});
      quad[i] = {p.x, p.y, us[i], vs[i], c.r, c.g, c.b, c.a};
    }
    Emit(texture, blend, quad);
  }

  // The white pixel to draw a solid rectangle with: the current batch's page if it has one.
  void WhiteFor(GLuint& texture, float& u, float& v) {
    if (pages.empty()) AddPage();
    const Page* chosen = pages.front().get();
    if (!batches.empty()) {
      for (const auto& p : pages) {
        if (p->texture == batches.back().texture) chosen = p.get();
      }
    }
    texture = chosen->texture;
    u = chosen->whiteU;
    v = chosen->whiteV;
  }

  void BuildQuad(const QuadDraw& q) {
    Color32 tint = PremultipliedTint(q.color);
    if (tint.a == 0) return;
    float x0 = q.local.xMin(), x1 = q.local.xMax();
    if (q.mirrorX) {
      x0 = -x0;
      x1 = -x1;
    }
    float y0 = q.local.yMin(), y1 = q.local.yMax();
    if (!q.texture) {
      GLuint texture;
      float u, v;
      WhiteFor(texture, u, v);
      EmitRect(texture, tint.a != 255, q.matrix, x0, y0, x1, y1, u, v, u, v, tint);
      quadColors.back() = tint;
      return;
    }
    if (q.texture->empty()) return;
    auto it = entries.find(q.texture->id());
    if (it == entries.end() || !it->second.placed) return;
    const Entry& e = it->second;
    float su0 = q.source.xMin(), sv0 = q.source.yMin();
    float su1 = q.source.xMax(), sv1 = q.source.yMax();
    GLuint texture;
    float u0, v0, u1, v1;
    if (e.page >= 0) {
      float inv = 1.0f / static_cast<float>(pageSize);
      texture = pages[static_cast<std::size_t>(e.page)]->texture;
      u0 = (static_cast<float>(e.x) + su0) * inv;
      u1 = (static_cast<float>(e.x) + su1) * inv;
      v0 = (static_cast<float>(e.y) + sv0) * inv;
      v1 = (static_cast<float>(e.y) + sv1) * inv;
    } else {
      texture = e.own;
      float iw = 1.0f / static_cast<float>(e.width), ih = 1.0f / static_cast<float>(e.height);
      u0 = su0 * iw;
      u1 = su1 * iw;
      v0 = sv0 * ih;
      v1 = sv1 * ih;
    }
    EmitRect(texture, tint.a != 255 || !e.opaque, q.matrix, x0, y0, x1, y1, u0, v0, u1, v1, tint);
    if (e.flat) {
      const Color32 f = e.flatColor;
      quadColors.back() = Color32{Premultiply(f.r, tint.r), Premultiply(f.g, tint.g),
                                  Premultiply(f.b, tint.b), Premultiply(f.a, tint.a)};
    }
  }

  GLuint OwnTextureFor(const std::shared_ptr<Texture>& t) {
    Entry& e = EntryFor(t);
    if (!e.placed || e.page >= 0 || e.width != t->width() || e.height != t->height()) {
      Release(e);
      MakeOwn(e, *t);
    }
    if (std::find(ownTouched.begin(), ownTouched.end(), &e) == ownTouched.end()) {
      ownTouched.push_back(&e);
      keepAlive.push_back(t);
    }
    return e.own;
  }

  void BuildText(const TextDraw& td, float pixelsPerUnit) {
    if (!td.font || td.text.empty()) return;
    Color32 tint = PremultipliedTint(td.color);
    if (tint.a == 0) return;
    // How many screen pixels one local unit covers vertically.
    float scaleY = std::sqrt(td.matrix.m[4] * td.matrix.m[4] + td.matrix.m[5] * td.matrix.m[5] +
                             td.matrix.m[6] * td.matrix.m[6]);
    float size = td.layout.size;
    if (!(size > 0) || !(scaleY > 0)) return;
    int rasterSize = Font::RasterSizeFor(size * scaleY * pixelsPerUnit);
    float k = size / static_cast<float>(rasterSize);  // local units per raster pixel
    Font& font = *td.font;
    TextLayout layout = font.Layout(td.text, td.layout);
    for (const LaidOutGlyph& g : layout.glyphs) {
      const GlyphImage& image = font.GetGlyphImage(g.glyph, rasterSize);
      if (image.page < 0) continue;
      GlyphImage img = image;  // the reference ends with the next glyph
      GLuint texture = OwnTextureFor(font.pages()[static_cast<std::size_t>(img.page)]);
      EmitRect(texture, true, td.matrix, g.x + img.left * k, g.baseline + img.bottom * k,
               g.x + img.right * k, g.baseline + img.top * k, img.uv.xMin(), img.uv.yMin(),
               img.uv.xMax(), img.uv.yMax(), tint);
    }
  }
};

bool ExtensionListNames(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string* error, GlProcAddress procAddress) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  Impl& m = *r->impl_;
  std::string esLog, desktopLog;
  // GLSL ES where the context takes it, else the same shaders as desktop GLSL.
  auto link = [&](const char* fragment, std::string* log) {
    return m.desktopGlsl ? Link(ToDesktopGlsl(shaders::kVertex), ToDesktopGlsl(fragment), log)
                         : Link(shaders::kVertex, fragment, log);
  };
  m.tinted.id = link(shaders::kFragment, &esLog);
  if (!m.tinted.id) {
    m.desktopGlsl = true;
    m.tinted.id = link(shaders::kFragment, &desktopLog);
  }
  std::string* log = m.desktopGlsl ? &desktopLog : &esLog;
  if (m.tinted.id) m.plain.id = link(shaders::kPlainFragment, log);
  if (m.plain.id) m.solid.id = link(shaders::kSolidFragment, log);
  if (!m.tinted.id || !m.plain.id || !m.solid.id) {
    if (error) *error = Format("cannot build the shaders: {0} {1}", esLog, desktopLog);
    return nullptr;
  }
  for (Impl::Program* p : m.Programs()) {
    p->viewProjection = glGetUniformLocation(p->id, "uViewProjection");
    p->add = glGetUniformLocation(p->id, "uAdd");
    glUseProgram(p->id);
    glUniform1i(glGetUniformLocation(p->id, "uTexture"), 0);
  }

  if (procAddress != nullptr && IsEs3OrLater())
    m.blitFramebuffer = reinterpret_cast<BlitFramebufferFn>(procAddress("glBlitFramebuffer"));
  m.bgraTextures = ExtensionListNames(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                      "GL_EXT_texture_format_BGRA8888");

  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  m.maxTextureSize = maxSize > 0 ? maxSize : 2048;
  m.pageSize = std::min(kPreferredPageSize, m.maxTextureSize);

  glGenBuffers(1, &m.vertexBuffer);
  glGenBuffers(1, &m.indexBuffer);
  // The same index pattern serves every batch: each batch's vertices start at 0 because its
  // attribute pointers are set at its first vertex (GLES2 has no base vertex).
  std::vector<std::uint16_t> indices(static_cast<std::size_t>(kMaxQuadsPerBatch) * 6);
  for (int q = 0; q < kMaxQuadsPerBatch; ++q) {
    auto base = static_cast<std::uint16_t>(q * 4);
    std::uint16_t* i = &indices[static_cast<std::size_t>(q) * 6];
    i[0] = base;
    i[1] = static_cast<std::uint16_t>(base + 1);
    i[2] = static_cast<std::uint16_t>(base + 2);
    i[3] = static_cast<std::uint16_t>(base + 2);
    i[4] = static_cast<std::uint16_t>(base + 3);
    i[5] = base;
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    if (error)
      *error = Format("GL error {0} while setting up the renderer", static_cast<unsigned>(err));
    return nullptr;
  }
  return r;
}

void GlRenderer::Draw(const DrawList& list, int widthPx, int heightPx) {
  Impl& m = *impl_;
  m.stats = {};
  m.stats.items = static_cast<int>(list.size());
  m.vertices.clear();
  m.batches.clear();
  m.quadTextures.clear();
  m.quadColors.clear();
  m.ownTouched.clear();
  m.keepAlive.clear();
  widthPx = std::max(widthPx, 1);
  heightPx = std::max(heightPx, 1);

  m.Purge();
  std::vector<std::uint32_t> order = list.SortedOrder();
  m.PrepareQuadTextures(list, order);
  float pixelsPerUnit = list.camera.orthographicSize > 0
                            ? static_cast<float>(heightPx) / (2.0f * list.camera.orthographicSize)
                            : 1.0f;
  for (std::uint32_t index : order) {
    const DrawItem& item = list.items()[index];
    if (item.kind == DrawKind::Quad) {
      m.BuildQuad(list.quads()[item.index]);
    } else {
      m.BuildText(list.texts()[item.index], pixelsPerUnit);
    }
  }
  // Font pages may have gained letters while the text was laid out.
  for (Impl::Entry* e : m.ownTouched) {
    std::shared_ptr<Texture> t = e->texture.lock();
    if (t && e->uploadedVersion != t->version()) m.Upload(*e, *t);
  }
  std::vector<Color32>().swap(m.padded);

  glViewport(0, 0, widthPx, heightPx);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DITHER);
  const Color& cc = list.camera.clearColor;
  Mat4 vp = list.camera.ViewProjection(widthPx, heightPx);
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  const Impl::FramePlan plan = m.PlanFrame(vp, cc, widthPx, heightPx, framebuffer);
  m.Render(plan, vp, cc, widthPx, heightPx, framebuffer);
  m.last.vertices.swap(m.vertices);
  m.last.quadTextures.swap(m.quadTextures);
  m.last.quadBounds.swap(m.quadBounds);
  m.last.viewProjection = vp;
  m.last.clearColor = cc;
  m.last.width = widthPx;
  m.last.height = heightPx;
  m.last.framebuffer = framebuffer;
  m.changedTextures.clear();

  m.stats.atlasPages = static_cast<int>(m.pages.size());
  for (const auto& [id, e] : m.entries) {
    if (e.own) ++m.stats.ownTextures;
  }
#ifndef __EMSCRIPTEN__
  // WebGL answers an error query only after a round trip to the browser's GPU process, which
  // would cost every frame a millisecond or more: the browser build counts none.
  while (glGetError() != GL_NO_ERROR) ++m.stats.glErrors;
#endif
}

bool GlRenderer::ReadPixels(int x, int y, int width, int height, std::vector<Color32>& out) {
  if (width <= 0 || height <= 0 || x < 0 || y < 0) return false;
  out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color32{});
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return glGetError() == GL_NO_ERROR;
}

void GlRenderer::SetTargetAge(int age) {
  // A frame older than the changes remembered is as good as unknown.
  impl_->targetAge = age > 0 && age <= kMaxTargetAge ? age : 0;
}
const std::vector<PixelRect>& GlRenderer::lastFrameDamage() const { return impl_->damage; }
const RenderStats& GlRenderer::lastFrameStats() const { return impl_->stats; }
int GlRenderer::atlasPageSize() const { return impl_->pageSize; }
int GlRenderer::atlasMaxTextureSide() const { return impl_->atlasMaxSide(); }
bool GlRenderer::usesDesktopGlsl() const { return impl_->desktopGlsl; }
bool GlRenderer::copiesBetweenFramebuffers() const { return impl_->blitFramebuffer != nullptr; }

}  // namespace engine
