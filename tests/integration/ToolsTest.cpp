// Base64 (the RFC 4648 vectors, absent and invalid input, Czech text), the UUID and e-mail
// checks, and the credentials' check.
#include <gtest/gtest.h>

#include <string>

#include "integration/data/Credentials.h"
#include "integration/tools/Coder.h"
#include "integration/tools/Validator.h"

namespace {

using Tovana::Network::Data::Credentials;
using Tovana::Tools::Coder;
using Tovana::Tools::Validator;

// Runs the static helpers of Coder and Validator and the check in Credentials over tables of good
// and bad input, with no engine or shared state. Decoding has three outcomes to keep apart: text,
// absent input (valid, without text) and bad input (not valid, without text, with an error). Each
// loop prints the failing entry, so one run shows which rows broke.
TEST(CoderTest, EncodesAndDecodesTheRfcVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& [text, base64] : vectors) {
    EXPECT_EQ(Coder::EncodeBase64(std::string_view(text)), base64) << text;
  }
  for (const auto& [text, base64] : vectors) {
    // Decoding this row would give replacement characters, which do not equal the original two
    // bytes.
    if (std::string_view(text) == "\xfb\xff") continue;  // no UTF-8
    const Coder::Decoded d = Coder::DecodeBase64(std::string_view(base64));
    EXPECT_TRUE(d.valid) << base64;
    EXPECT_EQ(d.text, text) << base64;
  }
}

TEST(CoderTest, AbsentStaysAbsentAndTextRoundTrips) {
  EXPECT_EQ(Coder::EncodeBase64(std::nullopt), std::nullopt);
  const Coder::Decoded none = Coder::DecodeBase64(std::nullopt);
  // Absent input is no error; it differs from "", which decodes to an empty text.
  EXPECT_TRUE(none.valid);
  EXPECT_EQ(none.text, std::nullopt);
  // The lengths 1, 2 and 3 cover the paddings "==", "=" and none.
  for (std::string t : {"Příliš žluťoučký kůň úpěl ďábelské ódy", "a", "ab", "abc", "{\"x\":1}"}) {
    const auto encoded = Coder::EncodeBase64(t);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Coder::DecodeBase64(*encoded).text, t);
  }
}

TEST(CoderTest, InvalidBase64IsAnErrorWithNoText) {
  // Covers missing, misplaced and repeated padding, white space and the URL alphabet. "Zh==" has
  // the right shape, but h is 33, binary 100001, and its last four bits belong to no byte and must
  // be 0, as in "Zg==".
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm9v\n", " Zm9v",
                          "Zm9v!A==", "Zh==", "Zm9=", "=Zm9", "Zm-_", "===="}) {
    const Coder::Decoded d = Coder::DecodeBase64(std::string_view(bad));
    EXPECT_FALSE(d.valid) << bad;
    EXPECT_FALSE(d.text) << bad;
    EXPECT_FALSE(d.error.empty()) << bad;
  }
}

TEST(CoderTest, BytesThatAreNoUtf8DecodeToReplacementCharacters) {
  const Coder::Decoded d = Coder::DecodeBase64(std::string_view("Yf9i"));  // "a", 0xff, "b"
  EXPECT_TRUE(d.valid);
  // The byte 0xff becomes U+FFFD, three bytes in UTF-8. The literal is split because "\xbdb" would
  // be read as one longer hex escape.
  EXPECT_EQ(d.text,
            "a\xef\xbf\xbd"
            "b");
}

TEST(ValidatorTest, IsUuid) {
  const char* uuid = "31d50910-a8bf-48E5-8d11-8b548de902d8";
  const std::string u = uuid;
  // A brace is optional at each end independently, so an unpaired one passes, but two at one end
  // do not.
  for (const std::string& good : {u, "{" + u + "}", "{" + u, u + "}"}) {
    EXPECT_TRUE(Validator::IsUuid(good)) << good;
  }
  for (const std::string& bad :
       {std::string(), std::string("31d50910-a8bf-48e5-8d11"), "x" + u, u + "x", "{{" + u, u + "}}",
        "{{" + u + "}", u + "\n", std::string("31d50910a8bf-48e5-8d11-8b548de902d8"),
        std::string("31d5091g-a8bf-48e5-8d11-8b548de902d8"), "}" + u + "{"}) {
    EXPECT_FALSE(Validator::IsUuid(bad)) << bad;
  }
  EXPECT_FALSE(Validator::IsUuid(std::nullopt));
}

TEST(ValidatorTest, IsEmail) {
  for (const char* good :
       {"pes@les.cz", "write to karel.novak@posta.example.cz today", "Karel@les.cz",
        "a.b-c_d+e@x-y.z9", "!#$%&'*+/=?^_`{|}~-@a.b", "x@a.b.c", "<x@a.bC>", "x@a.b-"}) {
    EXPECT_TRUE(Validator::IsEmail(std::string_view(good))) << good;
  }
  for (const char* bad :
       {"", "pes@Les.cz", "pes@les", "pes@les.", "pes@.cz", "@les.cz", "pes@-les.cz", "pes@les-.cz",
        "pes.@", "PES@LES.CZ", "pes@les..cz", "pes les@ cz", "a@a@a@a"}) {
    EXPECT_FALSE(Validator::IsEmail(std::string_view(bad))) << bad;
  }
  EXPECT_FALSE(Validator::IsEmail(std::nullopt));
  // A long text with many "@" is scanned in linear time.
  std::string many;
  // Gives 600,000 characters with 200,000 "@" and no dot, so each candidate fails. No time is
  // asserted; a quadratic scan would show as a very slow test.
  for (int i = 0; i < 200000; ++i) many += "a@b";
  EXPECT_FALSE(Validator::IsEmail(many));
}

TEST(CredentialsTest, Validate) {
  // Both fields must be filled; either one alone is refused.
  EXPECT_FALSE(Credentials{}.Validate());
  EXPECT_FALSE((Credentials{"a", ""}.Validate()));
  EXPECT_FALSE((Credentials{"", "b"}.Validate()));
  EXPECT_TRUE((Credentials{"a", "b"}.Validate()));
}

}  // namespace
