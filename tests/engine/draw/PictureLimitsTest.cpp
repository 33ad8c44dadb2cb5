// Pictures from outside: a decoder failure without a reason, and the pixel budgets of one
// picture and of all pictures alive, checked from the header before anything is decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/draw/Texture.h"

using namespace engine;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Crc32(const Bytes& data, std::size_t from) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = from; i < data.size(); ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Bytes covered(png.begin() + static_cast<std::ptrdiff_t>(typeAt), png.end());
  Put32(png, Crc32(covered, 0));
}

// A PNG of the given size, one bit of grey per pixel, all black, its rows in stored (not
// compressed) deflate blocks; or with `idat` as the compressed data when given.
Bytes GreyPng(std::uint32_t width, std::uint32_t height, const Bytes* idat = nullptr) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  Put32(header, width);
  Put32(header, height);
  header.insert(header.end(), {1, 0, 0, 0, 0});  // depth 1, grey, deflate, no filter set, flat
  Chunk(png, "IHDR", header);
  if (idat) {
    Chunk(png, "IDAT", *idat);
  } else {
    const Bytes raw(static_cast<std::size_t>(height) * (1 + (width + 7) / 8), 0);
    Bytes z = {0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
      a = (a + byte) % 65521;
      b = (b + a) % 65521;
    }
    for (std::size_t at = 0; at < raw.size();) {
      const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
      z.push_back(at + n == raw.size() ? 1 : 0);
      z.push_back(static_cast<std::uint8_t>(n));
      z.push_back(static_cast<std::uint8_t>(n >> 8));
      z.push_back(static_cast<std::uint8_t>(~n));
      z.push_back(static_cast<std::uint8_t>(~n >> 8));
      z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    }
    Put32(z, (b << 16) | a);
    Chunk(png, "IDAT", z);
  }
  Chunk(png, "IEND", {});
  return png;
}

std::shared_ptr<Texture> Load(const Bytes& png, std::string* error) {
  return LoadTextureFromMemory(png.data(), png.size(), error);
}

}  // namespace

TEST(PictureLimits, AFailureWithoutAReasonIsReportedAsSuchNotAsAnEarlierOne) {
  // An earlier bad picture leaves its reason in the decoder's process-wide state.
  std::string earlier;
  const Bytes notPng = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  ASSERT_FALSE(Load(notPng, &earlier));
  // A compressed block of the reserved type 3: the decoder fails without setting a reason.
  const Bytes reserved = {0x78, 0x01, 0x07, 0x00};
  const Bytes png = GreyPng(1, 1, &reserved);
  std::string error;
  EXPECT_FALSE(Load(png, &error));
  EXPECT_NE(error.find("the decoder gave no reason"), std::string::npos) << error;
  EXPECT_EQ(error.find(earlier.substr(earlier.find('('))), std::string::npos) << error;
}

TEST(PictureLimits, PictureDataThatStartsWithAnEmptyChunkIsRefused) {
  // The decoder would copy the empty chunk into a buffer it has not made yet.
  const Bytes empty;
  Bytes png = GreyPng(1, 1, &empty);
  const Bytes full = GreyPng(1, 1);
  // The empty data chunk, then the whole data chunk and the end of a good picture.
  png.erase(png.end() - 12, png.end());
  png.insert(png.end(), full.begin() + 33, full.end());
  std::string error;
  EXPECT_FALSE(Load(png, &error));
  EXPECT_NE(error.find("starts with an empty chunk"), std::string::npos) << error;
  EXPECT_TRUE(Load(full, &error)) << error;
}

TEST(PictureLimits, OnePictureMayHave4096By4096PixelsJudgedFromItsHeader) {
  std::string error;
  auto largest = Load(GreyPng(4096, 4096), &error);
  ASSERT_TRUE(largest) << error;
  EXPECT_EQ(largest->width(), 4096);
  largest.reset();
  // Refused from the header: the data after it would not even decode.
  const Bytes garbage = {1, 2, 3};
  const std::pair<std::uint32_t, std::uint32_t> tooLarge[] = {
      {16000, 16000}, {4097, 4096}, {16384, 1025}};
  for (auto [w, h] : tooLarge) {
    EXPECT_FALSE(Load(GreyPng(w, h, &garbage), &error)) << w << "x" << h;
    EXPECT_NE(error.find(std::to_string(w) + "x" + std::to_string(h) + " pixels, more than"),
              std::string::npos)
        << error;
  }
}

TEST(PictureLimits, ThePicturesAliveTogetherHaveABudget) {
  static_assert(kMaxLivePicturePixels == 4 * kMaxPicturePixels, "four of the largest fill it");
  std::vector<std::shared_ptr<Texture>> alive;
  std::string error;
  for (int i = 0; i < 4; ++i) {
    alive.push_back(Load(GreyPng(4096, 4096), &error));
    ASSERT_TRUE(alive.back()) << i << ": " << error;
  }
  EXPECT_FALSE(Load(GreyPng(1, 1), &error));
  EXPECT_NE(error.find("budget"), std::string::npos) << error;
  // A freed picture gives its pixels back.
  alive.pop_back();
  EXPECT_TRUE(Load(GreyPng(1, 1), &error)) << error;
}
