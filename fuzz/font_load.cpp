// Fuzz target: the font reader on arbitrary bytes. A font that loads is used as the game uses
// one: letters looked up (Czech ones among them), measured, kerned, laid out and rasterised.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/draw/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::Log::SetConsoleLevel(engine::LogLevel::None), true);
  (void)quiet;
  std::string error;
  auto font = engine::Font::FromMemory(std::vector<unsigned char>(data, data + size), &error);
  if (!font) return 0;
  const char32_t letters[] = U"AB a0.,?!žluťoučký kůň ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ\U0001F600\uFFFF";
  std::vector<int> glyphs;
  for (const char32_t* c = letters; *c; ++c) glyphs.push_back(font->FindGlyph(*c));
  // Glyph indices the caller makes up, too: the font must take any.
  for (std::size_t i = 0; i + 1 < size && i < 16; i += 2)
    glyphs.push_back(static_cast<int>(data[i]) << 8 | data[i + 1]);
  glyphs.push_back(-1);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    (void)font->Advance(glyphs[i], 1);
    (void)font->Kerning(glyphs[i], glyphs[(i + 1) % glyphs.size()], 1);
  }
  engine::TextLayoutOptions options;
  options.rect = engine::Rect(0, 0, 5, 5);
  (void)font->Layout("Ahoj, kůň!\nžluťoučký", options);
  for (int glyph : glyphs) (void)font->GetGlyphImage(glyph, 24);
  (void)font->GetGlyphImage(glyphs.front(), 256);
  return 0;
}
