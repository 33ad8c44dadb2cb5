// UTF-8 decoding of Czech text and of malformed bytes, encoding, and removing the last letter.
#include <gtest/gtest.h>

#include "engine/draw/Utf8.h"

using namespace engine;

namespace {
std::u32string Values(std::string_view s) {
  std::u32string out;
  for (const CodePoint& cp : DecodeUtf8(s)) out.push_back(cp.value);
  return out;
}
}  // namespace

TEST(Utf8, DecodesCzechWithByteOffsets) {
  std::string text = "Příliš žluťoučký kůň";
  EXPECT_EQ(Values(text), U"Příliš žluťoučký kůň");
  std::vector<CodePoint> cps = DecodeUtf8("aře");
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_EQ(cps[1].byteOffset, 1u);
  EXPECT_EQ(cps[2].byteOffset, 3u);  // ř takes two bytes
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  const char32_t R = kReplacementCharacter;
  struct Case {
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"a\x80"
       "b",
       {U'a', R, U'b'}},  // stray continuation byte
      {"\xC5", {R}},      // truncated at the end
      {"\xC5"
       "a",
       {R, U'a'}},                // truncated before a letter
      {"\xE2\x82", {R}},          // truncated three-byte sequence
      {"\xC0\xAF", {R}},          // overlong "/"
      {"\xED\xA0\x80", {R}},      // a surrogate
      {"\xF4\x90\x80\x80", {R}},  // above U+10FFFF
      {"\xFF"
       "x",
       {R, U'x'}},                            // never valid
      {"\xF0\x9F\x90\xBB", {U'\U0001F43B'}},  // a four-byte letter stays whole
  };
  for (const Case& c : cases) EXPECT_EQ(Values(c.bytes), c.expected) << c.bytes;
}

TEST(Utf8, EncodeRoundTripsAndBackspaceTakesAWholeLetter) {
  std::string out;
  for (char32_t c : std::u32string(U"Žluťoučký 🐻")) AppendUtf8(out, c);
  EXPECT_EQ(out, "Žluťoučký 🐻");
  std::string invalid;
  AppendUtf8(invalid, 0xD800);
  EXPECT_EQ(Values(invalid), std::u32string(1, kReplacementCharacter));

  EXPECT_EQ(LastCodePointLength(""), 0u);
  EXPECT_EQ(LastCodePointLength("ab"), 1u);
  EXPECT_EQ(LastCodePointLength("kůň"), 2u);
  EXPECT_EQ(LastCodePointLength("ab🐻"), 4u);
  EXPECT_EQ(LastCodePointLength("a\xC5"), 1u);  // a broken tail goes byte by byte
}
