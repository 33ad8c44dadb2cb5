// The pages: the start page, the registration page a parent uses (its checks, the consent box,
// the form key) and the account it makes signing in from the game; the browser build's static
// files under /web/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "PortalFixture.hpp"

namespace devportal::testing {
namespace {

// Uses the portal's pages over HTTPS the way a browser would. A registration fetches the page,
// cuts the form key out of it, encodes the fields with this function and posts them; the tests
// then look at the status and the Czech text of the answer, and sign in through the token service
// to see whether an account exists. The static file tests start the portal on a temporary folder
// instead. Each test has to call start() first, because the client does not exist before that.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    // Names go in unescaped, so they must not contain '&', '=', '+' or '%'.
    body += name + '=';
    // Taken as unsigned, since a negative char is not allowed in isalnum and would print as more
    // than two hex digits.
    for (const unsigned char c : value) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
        body += static_cast<char>(c);
      } else {
        // Room for the percent sign, two digits and the closing zero. The letter á becomes %C3%A1,
        // one escape per byte.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        body += hex;
      }
    }
  }
  return body;
}

class PagesTest : public PortalTest {
 protected:
  // Fetches the page anew on each call and reads up to the next quote. The marker depends on the
  // exact order of the attributes; if it is not found, the empty key makes the registration fail
  // with 403.
  std::string formKey() {
    const std::string page = https->get("/register").body;
    const std::string marker = "name=\"form\" value=\"";
    const std::size_t at = page.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t start = at + marker.size();
    return page.substr(start, page.find('"', start) - start);
  }
  HttpsAnswer registerAccount(const std::string& nick, const std::string& password,
                              const std::string& again, bool consent,
                              std::string key = "(from the page)") {
    // The default text stands for a key fetched now. Any other value is sent as it is, the empty
    // one included, which lets a test post a forged key.
    if (key == "(from the page)") key = formKey();
    std::vector<std::pair<std::string, std::string>> fields = {
        {"form", key}, {"nick", nick}, {"password", password}, {"password2", again}};
    // An unchecked box is left out of the body, as browsers do, and not sent with another value.
    if (consent) fields.emplace_back("consent", "yes");
    return https->post("/register", formEncode(fields), "application/x-www-form-urlencoded");
  }
};

TEST_F(PagesTest, PagesAreCzechSelfContainedAndLockedDown) {
  // An ASSERT inside start() only leaves start() itself. Without this wrapper the test would go on
  // with a null client.
  ASSERT_NO_FATAL_FAILURE(start());
  for (const char* path : {"/", "/register"}) {
    SCOPED_TRACE(path);
    const HttpsAnswer page = https->get(path);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<html lang=\"cs\">"), std::string::npos);
    EXPECT_NE(page.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    // The bare "//" also catches links that leave out the scheme.
    for (const char* outside : {"http://", "https://", "//", "src="}) {
      EXPECT_EQ(page.body.find(outside), std::string::npos) << outside;
    }
  }
  EXPECT_NE(https->get("/").body.find("href=\"/register\""), std::string::npos);
  const std::string form = https->get("/register").body;
  for (const char* part :
       {"name=\"nick\"", "name=\"password\"", "name=\"password2\"",
        "type=\"checkbox\" name=\"consent\"", "Založit účet", "zákonný zástupce"}) {
    EXPECT_NE(form.find(part), std::string::npos) << part;
  }
}

TEST_F(PagesTest, AParentRegistersAnAccountThatSignsInFromTheGame) {
  ASSERT_NO_FATAL_FAILURE(start());
  const HttpsAnswer made = registerAccount("Bára", "medvídek7", "medvídek7", true);
  EXPECT_EQ(made.status, 201) << made.body;
  EXPECT_NE(made.body.find("Účet je založený"), std::string::npos);
  EXPECT_NE(made.body.find("Bára"), std::string::npos);
  EXPECT_EQ(login(createToken(), "Bára", "medvídek7")["status"], "OK");

  const HttpsAnswer taken = registerAccount("bÁra", "jine-heslo", "jine-heslo", true);
  EXPECT_EQ(taken.status, 201) << "Á is not ASCII, so this is another nickname";
  // Only ASCII letters are folded, so this name collides with bÁra registered just above and not
  // with the first Bára.
  const HttpsAnswer again = registerAccount("BÁRA", "jine-heslo", "jine-heslo", true);
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.body.find("obsazená"), std::string::npos);
}

TEST_F(PagesTest, RegistrationRefusesWhatIsMissingOrWrongAndMakesNoAccount) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct Case {
    std::string nick, password, again;
    bool consent;
    std::string key;
    int status;
    std::string says;
  };
  const std::string fromPage = "(from the page)";
  // Each row breaks one rule, so the text of the answer shows which check refused it. "krátk" has
  // 5 characters but 6 bytes, so it is refused only if the length is counted in characters.
  const std::vector<Case> cases = {
      {"Ema", "heslo-123", "heslo-123", false, fromPage, 400, "Bez souhlasu rodiče"},
      {"Ema", "heslo-123", "heslo-124", true, fromPage, 400, "Hesla se neshodují"},
      {"Ema", "krátk", "krátk", true, fromPage, 400, "alespoň 6 znaků"},
      {"Em", "heslo-123", "heslo-123", true, fromPage, 400, "3 až 20 znaků"},
      {std::string(21, 'e'), "heslo-123", "heslo-123", true, fromPage, 400, "3 až 20 znaků"},
      {"Ema<script>", "heslo-123", "heslo-123", true, fromPage, 400, "smí obsahovat jen"},
      {"x' OR '1'='1", "heslo-123", "heslo-123", true, fromPage, 400, "smí obsahovat jen"},
      {"_Ema", "heslo-123", "heslo-123", true, fromPage, 400, "začínat písmenem"},
      {"Ema\xC3", "heslo-123", "heslo-123", true, fromPage, 400, "neplatné znaky"},
      {"Ema", "heslo-123", "heslo-123", true, "", 403, "Načtěte prosím stránku znovu"},
      {"Ema", "heslo-123", "heslo-123", true, "forged-key", 403, "Načtěte prosím stránku znovu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nick + " / " + c.says);
    const HttpsAnswer answer = registerAccount(c.nick, c.password, c.again, c.consent, c.key);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_NE(answer.body.find(c.says), std::string::npos) << answer.body;
    EXPECT_EQ(answer.body.find("<script>"), std::string::npos) << "shown back escaped";
  }
  // Ema with this password appears in several refused rows; a sign-in that worked would mean one
  // of them had left an account behind.
  EXPECT_EQ(login(createToken(), "Ema", "heslo-123")["status"], "fail");
  EXPECT_EQ(https->post("/register", "{}", "application/json").status, 415);
}

TEST_F(PagesTest, TheBrowserBuildIsServedUnderWebWithWasmAsApplicationWasm) {
  std::string error;
  // The process id keeps test runs at the same time out of each other's folder.
  const auto webDir =
      std::filesystem::temp_directory_path() / ("devportal-web-" + std::to_string(::getpid()));
  std::filesystem::create_directories(webDir / "data");
  // The length is given because the data starts with a zero byte, where a plain C string would end
  // and leave nothing.
  const std::string wasm("\0asm\x01\0\0\0", 8);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the portal starts.
  std::ofstream(webDir / "pairs.wasm", std::ios::binary) << wasm;
  std::ofstream(webDir / "index.html") << "<!DOCTYPE html><title>hra</title>";
  std::ofstream(webDir / "data" / "pairs.js") << "var x = 1;";
  ASSERT_NO_FATAL_FAILURE(start({"--web", webDir.string()}));

  const HttpsAnswer module = https->get("/web/pairs.wasm");
  EXPECT_EQ(module.status, 200);
  EXPECT_EQ(module.contentType, "application/wasm");
  EXPECT_EQ(module.body, wasm);
  EXPECT_EQ(https->get("/web/").body, "<!DOCTYPE html><title>hra</title>");
  // A script type the HTTP library does not compress on every request.
  EXPECT_EQ(https->get("/web/data/pairs.js").contentType, "application/x-javascript");
  EXPECT_EQ(https->get("/web/missing.wasm").status, 404);
  // Climbing out of the folder must fail with plain dots and with percent-encoded ones; which
  // error status it is stays open.
  EXPECT_GE(https->get("/web/../portal.db").status, 400);
  EXPECT_GE(https->get("/web/%2e%2e/portal.db").status, 400);
  EXPECT_NE(https->get("/").body.find("href=\"/web/\""), std::string::npos);
  std::filesystem::remove_all(webDir);
}

TEST_F(PagesTest, WithoutABrowserBuildWebIsNotFound) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(https->get("/web/index.html").status, 404);
}

}  // namespace
}  // namespace devportal::testing
