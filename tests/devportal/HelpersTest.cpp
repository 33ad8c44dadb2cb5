// The portal's helpers in-process: text rules, form decoding, the loopback test, JSON nesting and
// member types, Base64, the retyping of answers, the fault board and the login wait.
#include <gtest/gtest.h>

#include <climits>

#include "Crypto.hpp"
#include "Envelope.hpp"
#include "Faults.hpp"
#include "LoginThrottle.hpp"
#include "Text.hpp"

namespace devportal {
namespace {

// Calls the portal's helper functions directly, with no portal process and no network. The text,
// form and address rules are tried with accepted and refused inputs side by side, often one step
// either side of a limit. The JSON and fault helpers work on small documents written into the
// tests. Fields and FaultBoard carry state from one call to the next, so the order of calls within
// those tests is part of what is checked, while no state passes between tests.
TEST(TextTest, Utf8IsCheckedStrictly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"Příliš žluťoučký kůň", true},
      {"\xF0\x9F\x90\xBB", true},   // a bear, four bytes
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"a\x80z", false},            // a lone continuation byte
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(isValidUtf8(text), valid) << text;
  // ů and ň take two bytes each, so a count of bytes would give 5.
  EXPECT_EQ(codePointCount("kůň"), 3u);
}

TEST(TextTest, NicknamesOfTheRegistrationPage) {
  // The answer is the problem found, so false means accepted. The last name has exactly 20
  // characters, and the 21 digits below are one too many.
  for (const std::string ok : {"Ema", "Čeněk", "ab_c-d.e", "Bára 2", "12345678901234567890"}) {
    EXPECT_FALSE(nicknameProblem(ok)) << ok;
  }
  // In the last name 0xC3 announces a second byte but 0x28 is not a continuation byte, so the text
  // is not valid UTF-8.
  for (const std::string bad : {"ab", "123456789012345678901", "a<b", "_ab", " ab", "ab ", "a'b",
                                "a;b", "a\nb", "\xC3\x28xx"}) {
    EXPECT_TRUE(nicknameProblem(bad)) << bad;
  }
  EXPECT_TRUE(passwordProblem("12345"));
  EXPECT_FALSE(passwordProblem("123456"));
  EXPECT_TRUE(passwordProblem(std::string(129, 'x')));
  // Stored nicknames are judged more loosely than new ones: quotes and equals signs pass here,
  // while an empty name or a control character does not.
  EXPECT_TRUE(isAcceptableStoredNickname("x' OR '1'='1"));
  EXPECT_FALSE(isAcceptableStoredNickname(""));
  EXPECT_FALSE(isAcceptableStoredNickname("a\x7F"));
}

TEST(TextTest, FormBodiesAreDecoded) {
  // The body is split before it is decoded, so %26 and %3D end up inside the value. The last of
  // two equal names wins, and a broken escape such as %G1 drops its whole field.
  const auto form = parseForm("nick=B%C3%A1ra+K.&password=a%26b%3Dc&empty=&x=1&x=2&bad=%G1&&=v");
  EXPECT_EQ(form.at("nick"), "Bára K.");
  EXPECT_EQ(form.at("password"), "a&b=c");
  EXPECT_EQ(form.at("empty"), "");
  EXPECT_EQ(form.at("x"), "2");
  EXPECT_EQ(form.count("bad"), 0u);
  EXPECT_EQ(parseForm("a=%4").count("a"), 0u);
  EXPECT_EQ(htmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(TextTest, OnlyLoopbackAddressesAreLoopback) {
  // The whole 127 block counts, and an IPv4 address mapped into IPv6 is judged by the IPv4 part.
  for (const char* yes : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(isLoopbackAddress(yes)) << yes;
  }
  for (const char* no : {"10.0.0.1", "192.168.1.2", "128.0.0.1", "::2", "::ffff:10.0.0.1",
                         "fe80::1", "localhost", ""}) {
    EXPECT_FALSE(isLoopbackAddress(no)) << no;
  }
}

TEST(EnvelopeHelpersTest, NestingIsCountedOutsideStrings) {
  // The real depth is object, array, object, so 3. If the escaped quote ended its string, the two
  // brackets after it would count as well and give 5.
  EXPECT_TRUE(nestingWithin(R"({"a":"[[[[[[","b":[{"c":"\"[["}]})", 3));
  EXPECT_FALSE(nestingWithin("[[[[", 3));
  EXPECT_TRUE(nestingWithin("[[[]]]", 3));
}

TEST(EnvelopeHelpersTest, MembersAreReadWithTheirTypes) {
  const auto data = nlohmann::json::parse(
      R"({"max":2147483647,"min":-2147483648,"over":2147483648,"under":-2147483649,
          "real":1.0,"text":"t","nil":null,"yes":true,"list":[]})");
  Fields fields(data);
  EXPECT_EQ(fields.int32("max"), INT_MAX);
  EXPECT_EQ(fields.int32("min"), INT_MIN);
  EXPECT_EQ(fields.text("text"), "t");
  // For text, null and absent both read as empty and are no problem, unlike a number that is
  // absent.
  EXPECT_EQ(fields.text("nil"), "");
  EXPECT_EQ(fields.text("absent"), "");
  EXPECT_TRUE(fields.boolean("yes"));
  EXPECT_NE(fields.array("list"), nullptr);
  EXPECT_TRUE(fields.ok());
  for (const char* bad : {"over", "under", "real", "text", "absent"}) {
    // A problem stays with its Fields object, so each name needs a fresh one.
    Fields again(data);
    again.int32(bad);
    EXPECT_FALSE(again.ok()) << bad;
  }
  Fields wrong(data);
  wrong.text("max");
  wrong.boolean("text");
  EXPECT_EQ(wrong.problem(), "bodies[0].data[0].max must be a string") << "the first problem";
}

TEST(CryptoTest, Base64IsTheStandardPaddedForm) {
  EXPECT_EQ(base64Encode("abc"), "YWJj");
  EXPECT_EQ(base64Encode(""), "");
  // The bits split into 62, 63 and 60, which covers both symbols beyond letters and digits, and
  // the padding.
  EXPECT_EQ(base64Encode("\xFB\xFF"), "+/8=");
  EXPECT_EQ(base64Decode(base64Encode("kůň")), "kůň");
  EXPECT_FALSE(base64Decode("YWJ"));
  EXPECT_FALSE(base64Decode("YW*j"));
  EXPECT_NE(randomToken(), randomToken());
  EXPECT_EQ(tokenDigest("x").size(), 64u);
}

TEST(FaultsTest, WrongTypesChangesEveryMemberOrOne) {
  const auto envelope = nlohmann::ordered_json::parse(
      R"({"version":3,"headers":[],"bodies":[{"data":[{"s":"t","n":5,"b":true,"o":{"x":"y"},
          "a":[1],"z":null}]}]})");
  // An empty path changes each member of the record; the object is swapped whole, so its inner x
  // goes too.
  EXPECT_EQ(withWrongTypes(envelope, "")["bodies"][0]["data"][0],
            nlohmann::ordered_json::parse(R"({"s":0,"n":"5","b":"true","o":[],"a":{},"z":0})"));
  EXPECT_EQ(withWrongTypes(envelope, "o.x")["bodies"][0]["data"][0]["o"]["x"], 0);
  EXPECT_EQ(withWrongTypes(envelope, "o.x")["bodies"][0]["data"][0]["s"], "t");
  EXPECT_EQ(withWrongTypes(envelope, "missing.path"), envelope);
}

TEST(FaultsTest, TheBoardHandsOutFaultsOldestFirstAndCountsThem) {
  FaultBoard board;
  std::uint64_t id = 0;
  ASSERT_FALSE(
      board.add(nlohmann::json::parse(R"({"operation":"login","kind":"reset","count":2})"), id));
  ASSERT_FALSE(board.add(nlohmann::json::parse(R"({"operation":"*","kind":"notJson"})"), id));
  // The older login fault does not match getStatus, so the wildcard one is handed out. It was
  // added without a count and is used up by this one take.
  EXPECT_EQ(board.take("getStatus")->kind, FaultKind::NotJson);
  EXPECT_FALSE(board.take("getStatus"));
  const auto first = board.take("login");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->remaining, 1);
  EXPECT_EQ(board.take("login")->remaining, 0);
  EXPECT_FALSE(board.take("login"));
}

TEST(LoginThrottleTest, TheWaitDoublesAfterThreeFailuresUpToItsCap) {
  const LoginThrottle throttle(500);
  // From the third failure the wait is 500 ms times 2 to the power of failures minus 3, so 7
  // failures give 500 * 16 = 8000. At 40 failures plain doubling would no longer fit 32 bits.
  const std::vector<std::pair<int, std::int64_t>> cases = {
      {0, 0}, {2, 0}, {3, 500}, {4, 1000}, {5, 2000}, {6, 4000}, {7, 8000}, {40, 8000}};
  for (const auto& [failures, delay] : cases) {
    EXPECT_EQ(throttle.delayAfter(failures), delay) << failures;
  }
}

}  // namespace
}  // namespace devportal
