// The servicecall tool, run as a child process against the local portal: the publication of an
// operation as one JSON line, the shared state given on its command line, a call that publishes
// nothing, and its usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/network/PortalHarness.h"

namespace {

// The result of one run of the tool. The status stays -1 when the process did not exit normally,
// and the ordered JSON type keeps the members as printed, so their order can be checked.
struct ToolRun {
  int status = -1;
  std::string out;
  nlohmann::ordered_json line;
};

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class ServicecallTest : public nettest::PortalTest {
 protected:
  // Builds a shell command, runs it and collects its standard output and exit code. Every run is a
  // new process, so nothing carries over between calls except what the portal keeps and what the
  // arguments pass on.
  ToolRun Call(const std::vector<std::string>& args, const std::string& input = "") {
    std::string command = "PAIRS_PORTAL_URL=" + Quoted(portal_->url()) +
                          " PAIRS_PORTAL_CA=" + Quoted(portal_->caFile()) + " " +
                          Quoted(SERVICECALL_PROGRAM) + " --content " + Quoted(PAIRS_CONTENT);
    for (const std::string& a : args) command += " " + Quoted(a);
    // The input goes in through a pipe with a newline added. The tool stays last in the pipeline,
    // so the exit status is still the tool's and not that of printf.
    if (!input.empty()) command = "printf '%s\\n' " + Quoted(input) + " | " + command;
    // Diagnostics are dropped so that the captured text holds standard output alone.
    command += " 2>/dev/null";
    ToolRun r;
    FILE* p = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Parsing without exceptions lets a run that prints no JSON, such as the help, still return
    // its text and status.
    r.line = nlohmann::ordered_json::parse(r.out, nullptr, false);
    return r;
  }
};

TEST_F(ServicecallTest, OneOperationOneLine) {
  const ToolRun created = Call({"createToken", nettest::kUuid});
  ASSERT_EQ(created.status, 0) << created.out;
  EXPECT_EQ(created.out.back(), '\n');
  // One newline in all, and it is the last character: exactly one line was printed.
  EXPECT_EQ(std::count(created.out.begin(), created.out.end(), '\n'), 1);
  EXPECT_EQ(created.line["hub"], "Token_CreateTokenEvent");
  EXPECT_EQ(created.line["type"], "CREATE_TOKEN");
  const auto& r = created.line["response"];
  EXPECT_EQ(r["eventStatus"], "OK");
  EXPECT_EQ(r["sessionCreated"], "true");
  EXPECT_EQ(r["code"], 200);
  // The names are collected in the order printed, which makes the order of the response's members
  // part of the check.
  std::vector<std::string> names;
  for (const auto& [k, v] : r.items()) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"eventStatus", "status", "token", "sessionCreated",
                                             "error", "code"}));
  // A real token of the portal, handed to the later processes on their command lines.
  const std::string token = r["token"];

  const ToolRun status = Call({"getStatus", token});
  EXPECT_EQ(status.line, nlohmann::ordered_json::parse(
                             R"({"hub":"Token_GetStatusEvent","type":"GET_STATUS","response":)"
                             R"({"eventStatus":"OK","status":"alive","error":"","code":200}})"));

  ASSERT_TRUE(portal_->addUser("ema", "heslo-123"));
  // The "-" stands in the password's place, and the password itself arrives on standard input.
  const ToolRun login = Call({"login", "ema", "-", token}, "heslo-123");
  EXPECT_EQ(login.line["response"]["eventStatus"], "OK") << login.out;
  // Slot 1, the metadata "hra" and two name=state records. The load below asks for "b" alone and
  // gets "dva".
  const ToolRun saved = Call({"saveAppState", "1", "hra", "a=1", "b=dva", token});
  EXPECT_EQ(saved.line["response"]["eventStatus"], "OK") << saved.out;
  const ToolRun loaded = Call({"loadAppState", "1", "b", token});
  EXPECT_EQ(loaded.line["response"]["state"], "dva") << loaded.out;

  // The session ticket given on the command line signs the increment.
  const ToolRun config = Call({"getAppConfig", token});
  const int ticket = config.line["response"]["sessionTicket"];
  // The same increment without the ticket has to fail first. Otherwise the success below would not
  // prove that the ticket matters.
  const ToolRun unsigned_ = Call({"incrementCounter", "hry", "1", token});
  EXPECT_EQ(unsigned_.line["response"]["eventStatus"], "ERROR");
  const ToolRun signed_ =
      Call({"--session-ticket", std::to_string(ticket), "incrementCounter", "hry", "1", token});
  EXPECT_EQ(signed_.line["response"]["eventStatus"], "OK") << signed_.out;
}

TEST_F(ServicecallTest, ACallThatPublishesNothingSaysWhy) {
  // The portal is told to answer getStatus with something that is not JSON.
  Fault({{"operation", "getStatus"}, {"kind", "notJson"}});
  const ToolRun unusable = Call({"getStatus", "x"});
  // An unusable answer still exits with 0, so a caller has to look at "published" rather than at
  // the exit code.
  EXPECT_EQ(unusable.status, 0);
  EXPECT_EQ(unusable.line["published"], false);
  EXPECT_NE(unusable.line["reason"].get<std::string>().find("cannot be used"), std::string::npos)
      << unusable.out;
  const ToolRun off = Call({"--network", "off", "getStatus", "x"});
  EXPECT_EQ(off.line, nlohmann::ordered_json::parse(
                          R"({"published":false,"reason":"network services are disabled"})"));
}

TEST_F(ServicecallTest, Usage) {
  // Exit code 2 covers an unknown operation, a slot that is not a number and an unknown platform.
  EXPECT_EQ(Call({"nope"}).status, 2);
  EXPECT_EQ(Call({"saveRank", "x", "1", "t"}).status, 2);
  EXPECT_EQ(Call({"--platform", "desktop", "getStatus", "t"}).status, 2);
  const ToolRun help = Call({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("incrementCounter KEY INCREMENT TOKEN"), std::string::npos);
  EXPECT_NE(help.out.find("--network on|off"), std::string::npos);
}

}  // namespace
