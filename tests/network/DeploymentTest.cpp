// The deployment file, the service host check, the command-line options and the local portal's
// variables, and a deployment that cannot be used switching network services off.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "network/Deployment.h"
#include "tests/support/TempContent.h"

namespace {

using Tovana::Vilmo;
using Tovana::Network::ApplyDeploymentOption;
using Tovana::Network::ComposeDeployment;
using Tovana::Network::Deployment;
using Tovana::Network::DeploymentOptions;
using Tovana::Network::IsServiceHost;
using Tovana::Network::ParseDeployment;
using Tovana::Network::RestAPI;

// One Deployment goes through both parses: the first fills all eight members from a complete file,
// the second hands in an empty object to see what survives. The parser's error text is printed if
// either call fails unexpectedly or leaves a reason.
TEST(DeploymentTest, ReadsEveryMember) {
  Deployment d;
  std::string error;
  ASSERT_TRUE(ParseDeployment(R"({"productionHost":"rest.example.cz","testHost":"127.0.0.1:8443",
      "metricSigningConstant":-5,"caFile":"/etc/ca.pem","connectTimeoutMs":1500,
      "stallTimeoutMs":2000,"analyticsCollector":"https://collect.example/events",
      "registrationUrl":"http://localhost:8080/register"})",
                              "deployment.json", d, &error))
      << error;
  EXPECT_EQ(d.productionHost, "rest.example.cz");
  EXPECT_EQ(d.testHost, "127.0.0.1:8443");
  // The constant is signed: -5 is accepted, while the next test refuses a number wider than 32
  // bits.
  EXPECT_EQ(d.metricSigningConstant, -5);
  EXPECT_EQ(d.caFile, "/etc/ca.pem");
  EXPECT_EQ(d.connectTimeoutMs, 1500);
  EXPECT_EQ(d.stallTimeoutMs, 2000);
  EXPECT_EQ(d.analyticsCollector, "https://collect.example/events");
  EXPECT_EQ(d.registrationUrl, "http://localhost:8080/register");
  // Members a file lacks keep their values.
  ASSERT_TRUE(ParseDeployment("{}", "d.json", d, &error));
  // A parser that reset its output before reading would leave this host empty.
  EXPECT_EQ(d.productionHost, "rest.example.cz");
}

// Each refused text must produce a message that begins with the file's name and, where one member
// is to blame, that member's name.
TEST(DeploymentTest, AnUnknownMemberOrAWrongTypeNamesTheFileAndTheMember) {
  // Rows may stop partway through a message, since the beginning is what gets compared; the
  // unclosed brace expects just the file name. 4294967296 is 2 to the power 32, one past the
  // unsigned 32-bit range. The script address needs the R"x( delimiter because its own )" would
  // end a plain raw string early.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"productionHost":"a.cz","extra":1})", "d.json: unknown key \"extra\""},
      {R"({"testHost":7})", "d.json: \"testHost\" must be a text HOST or HOST:PORT"},
      {R"({"productionHost":"evil.cz/x?"})", "d.json: \"productionHost\" must be"},
      {R"({"metricSigningConstant":"1"})", "d.json: \"metricSigningConstant\" must be"},
      {R"({"metricSigningConstant":4294967296})", "d.json: \"metricSigningConstant\" must be"},
      {R"({"connectTimeoutMs":0})", "d.json: \"connectTimeoutMs\" must be"},
      {R"({"stallTimeoutMs":1.5})", "d.json: \"stallTimeoutMs\" must be"},
      {R"({"analyticsCollector":"http://plain.example"})", "d.json: \"analyticsCollector\""},
      {R"x({"registrationUrl":"javascript:alert(1)"})x", "d.json: \"registrationUrl\""},
      {R"({"caFile":false})", "d.json: \"caFile\" must be"},
      {"[]", "d.json: the deployment must be a JSON object"},
      {"{", "d.json: "},
  };
  // The host is set beforehand to show that a refused file changes nothing. The first row tests
  // this hardest: its productionHost is valid and comes before the unknown key, so the parser must
  // not write it to the output until the whole object is accepted.
  for (const auto& [text, message] : cases) {
    Deployment d;
    d.productionHost = "kept";
    std::string error;
    EXPECT_FALSE(ParseDeployment(text, "d.json", d, &error)) << text;
    // rfind from position 0 can match at the very start or not at all, so a result of 0 means
    // "begins with".
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
    EXPECT_EQ(d.productionHost, "kept") << text;
  }
}

TEST(DeploymentTest, ServiceHosts) {
  // The accepted ports reach both ends of the range, 1 and 65535. An IPv6 address needs brackets,
  // which keep its own colons apart from the one before the port.
  for (const char* good : {"rest.example.cz", "localhost", "127.0.0.1", "127.0.0.1:41735",
                           "a-b.c:1", "[::1]", "[::1]:8443", "x:65535"}) {
    EXPECT_TRUE(IsServiceHost(good)) << good;
  }
  // The slash, at sign, question mark and hash would turn part of the text into a path, user name,
  // query or fragment once it stands in a URL. Ports 0 and 65536 lie just outside the range, and a
  // colon with no port after it is refused too.
  for (const char* bad : {"", "a.cz/", "user@a.cz", "a.cz:0", "a.cz:65536", "a.cz:", "a cz",
                          "-a.cz", "a..cz", "a.cz?x", "[::1", "[zz]", "a.cz:80:80", "a.cz#"}) {
    EXPECT_FALSE(IsServiceHost(bad)) << bad;
  }
}

// All calls share one options object, so each accepted option adds its member to those set before.
TEST(DeploymentTest, CommandLineOptions) {
  DeploymentOptions o;
  std::string error;
  EXPECT_TRUE(ApplyDeploymentOption("--platform", "webgl", o, &error));
  EXPECT_EQ(o.platform, Vilmo::TargetPlatform::WEBGL);
  EXPECT_TRUE(ApplyDeploymentOption("--server", "test", o, &error));
  EXPECT_EQ(o.server, RestAPI::TargetServer::TEST);
  EXPECT_TRUE(ApplyDeploymentOption("--network", "off", o, &error));
  EXPECT_EQ(o.networkServices, Vilmo::NetworkServicesStatus::DISABLED);
  EXPECT_TRUE(ApplyDeploymentOption("--production-host", "a.cz:1", o, &error));
  EXPECT_EQ(o.productionHost, "a.cz:1");
  error.clear();
  EXPECT_FALSE(ApplyDeploymentOption("--platform", "desktop", o, &error));
  EXPECT_EQ(error, "--platform takes mobile or webgl");
  EXPECT_FALSE(ApplyDeploymentOption("--test-host", "a.cz/x", o, &error));
  EXPECT_EQ(error, "--test-host takes HOST or HOST:PORT");
  EXPECT_FALSE(ApplyDeploymentOption("--network", "yes", o, &error));
  // The refusal just before may have left its message here, which would spoil the check for an
  // empty error below.
  error.clear();
  // An option of some other part of the program also returns false, but with no error text. That
  // is how a caller tells "not a deployment option" from "a bad value for one".
  EXPECT_FALSE(ApplyDeploymentOption("--frames", "3", o, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(Tovana::Network::IsDeploymentOption("--ca-file"));
  EXPECT_FALSE(Tovana::Network::IsDeploymentOption("--seed"));
  EXPECT_NE(Tovana::Network::DeploymentUsageText().find("--network on|off"), std::string::npos);
}

// Three sources are laid over each other, the later one winning member by member: the file, the
// portal's address and CA, then the command line.
TEST(DeploymentTest, TheFileThenThePortalThenTheOptions) {
  testsupport::TempContent content;
  content.Write("config/deployment.json",
                R"({"productionHost":"rest.example.cz","testHost":"test.example.cz",
                    "metricSigningConstant":11,"caFile":"/file/ca.pem"})");
  engine::LogCapture log;
  DeploymentOptions o;
  // Empty strings for the last two arguments mean that no portal is given, so the file's values
  // stand.
  Deployment d = ComposeDeployment(content.dir(), o, "", "");
  EXPECT_EQ(d.productionHost, "rest.example.cz");
  EXPECT_EQ(d.metricSigningConstant, 11);
  // Neither the file nor the options mention network services, so the member stays unset.
  EXPECT_FALSE(d.networkServices);

  // One portal address replaces both hosts with its scheme cut off, and also yields the
  // registration page by adding /register.
  d = ComposeDeployment(content.dir(), o, "https://127.0.0.1:4000", "/portal/ca.pem");
  EXPECT_EQ(d.productionHost, "127.0.0.1:4000");
  EXPECT_EQ(d.testHost, "127.0.0.1:4000");
  EXPECT_EQ(d.caFile, "/portal/ca.pem");
  EXPECT_EQ(d.registrationUrl, "https://127.0.0.1:4000/register");

  // The options name a production host but no test host, so the test host below must still be the
  // portal's.
  o.productionHost = "other.cz";
  o.caFile = "/option/ca.pem";
  o.uuid = "u";
  d = ComposeDeployment(content.dir(), o, "https://127.0.0.1:4000", "/portal/ca.pem");
  EXPECT_EQ(d.productionHost, "other.cz");
  EXPECT_EQ(d.testHost, "127.0.0.1:4000");
  EXPECT_EQ(d.caFile, "/option/ca.pem");
  EXPECT_EQ(d.uuid, "u");
  EXPECT_TRUE(log.Entries().empty());
}

// A deployment that cannot be read or used gives no exception and no half-configured network: the
// result has network services disabled and the log says why.
TEST(DeploymentTest, AnUnusableDeploymentSwitchesNetworkServicesOff) {
  testsupport::TempContent content;
  content.Write("broken.json", R"({"productionHost":"a.cz","colour":"red"})");
  const std::pair<std::string, std::string> cases[] = {
      {content.dir() + "/broken.json", "unknown key \"colour\""},
      {content.dir() + "/missing.json", "missing.json"},
  };
  for (const auto& [file, why] : cases) {
    engine::LogCapture log;
    DeploymentOptions o;
    o.file = file;
    // Services are asked for explicitly, so the DISABLED result shows that a bad file outweighs
    // even the command line.
    o.networkServices = Vilmo::NetworkServicesStatus::ENABLED;
    const Deployment d = ComposeDeployment(content.dir(), o, "", "");
    EXPECT_EQ(d.networkServices, Vilmo::NetworkServicesStatus::DISABLED) << file;
    // The cause and its consequence are logged as errors, each once.
    EXPECT_EQ(log.CountContaining(why, engine::LogLevel::Error), 1) << file;
    EXPECT_EQ(log.CountContaining("network services are disabled", engine::LogLevel::Error), 1);
  }
  engine::LogCapture log;
  // The file is valid this time, which leaves the portal's plain http address as the cause; the
  // previous test used https. The log names the variable the address comes from.
  content.Write("config/deployment.json", "{}");
  const Deployment d = ComposeDeployment(content.dir(), {}, "http://127.0.0.1:1", "");
  EXPECT_EQ(d.networkServices, Vilmo::NetworkServicesStatus::DISABLED);
  EXPECT_EQ(log.CountContaining("PAIRS_PORTAL_URL"), 1);
}

}  // namespace
