// The command line and the process: the certificates make-cert writes and what clients verify
// with them, add-user and reset, a clean stop on SIGTERM with the database intact, and a log
// that carries no password or whole token.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "PortalFixture.hpp"

namespace devportal::testing {
namespace {

// The tests judge the portal from outside: by the exit status and output of its commands, its
// answers over HTTPS, the files it leaves on disk and its log. Tests that need a running server
// call start() first, wrapped in ASSERT_NO_FATAL_FAILURE because a fatal assertion inside a helper
// returns only from that helper, and the test would go on without a server. The refusal test works
// on a folder from prepare() instead.
class CommandsTest : public PortalTest {};

int portOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

TEST_F(CommandsTest, MakeCertWritesACaAndAServerCertificateClientsVerify) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct stat key {};
  ASSERT_EQ(::stat((portal->certDir() + "/server-key.pem").c_str(), &key), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for anyone else.
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(portal->certDir() + "/ca-key.pem"));

  const int port = portOf(portal->url());
  HttpsClient byName(portal->url(), portal->caFile());
  byName.resolveAs("localhost", port);
  EXPECT_EQ(byName.get("/").status, 200);

  // Server and CA are the same as above and only the name differs, so this result comes from the
  // certificate check and not from a failed connection.
  HttpsClient wrongName(portal->url(), portal->caFile());
  wrongName.resolveAs("wrong.test", port);
  const HttpsAnswer refused = wrongName.get("/");
  EXPECT_EQ(refused.result, CURLE_PEER_FAILED_VERIFICATION) << refused.error;

  // Another folder's CA does not vouch for this server.
  std::string error;
  const auto other = PortalProcess::prepare(error);
  ASSERT_TRUE(other) << error;
  HttpsClient otherCa(portal->url(), other->caFile());
  EXPECT_EQ(otherCa.get("/").result, CURLE_PEER_FAILED_VERIFICATION);

  // make-cert never writes over what is there.
  const auto before = std::filesystem::last_write_time(portal->caFile());
  // The exit status alone would not reveal a file rewritten before the command failed, hence the
  // comparison of modification times as well.
  const RunResult again = runDevportal({"make-cert", portal->certDir()});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  EXPECT_EQ(std::filesystem::last_write_time(portal->caFile()), before);
}

TEST_F(CommandsTest, ServeRefusesWhatItCannotUse) {
  std::string error;
  const auto folder = PortalProcess::prepare(error);
  ASSERT_TRUE(folder) << error;
  const std::string db = folder->dbFile();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 2 stands for a command line that is wrong in itself, such as a port above 65535; status
  // 1 for well-formed options that fail when used. The bind address is from a block reserved for
  // documentation, so no interface of the host should carry it.
  const std::vector<Case> cases = {
      {{"serve", "--db", db}, 2, "serve needs --db and --cert"},
      {{"serve", "--db", db, "--cert", folder->folder() + "/none"}, 1, "cannot read"},
      {{"serve", "--db", db, "--cert", folder->certDir(), "--port", "70000"}, 2, "--port"},
      {{"serve", "--db", db, "--cert", folder->certDir(), "--token-life", "0"}, 2, "--token-life"},
      {{"serve", "--db", db, "--cert", folder->certDir(), "--bind", "192.0.2.1"},
       1,
       "cannot listen"},
      {{"serve", "--db", db, "--cert", folder->certDir(), "--web", folder->folder() + "/none"},
       1,
       "is not a folder"},
      {{"serve", "--db", db, "--cert", folder->certDir(), "--wat", "1"}, 2, "unknown option"},
      {{"frobnicate"}, 2, "unknown command"},
  };
  for (const Case& c : cases) {
    const RunResult result = runDevportal(c.args);
    EXPECT_EQ(result.exitStatus, c.status) << c.says;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
}

TEST_F(CommandsTest, AddUserAndResetManageTheAccounts) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string db = portal->dbFile();
  EXPECT_EQ(runDevportal({"add-user", "--db", db, "Ema", "heslo-123"}).exitStatus, 0);
  // Without a password argument the command makes one up and prints it as the first line of its
  // output.
  const RunResult generated = runDevportal({"add-user", "--db", db, "Pepa"});
  ASSERT_EQ(generated.exitStatus, 0);
  const std::string password = generated.out.substr(0, generated.out.find('\n'));
  EXPECT_EQ(password.size(), 8u);
  // "ema" collides with "Ema" from above: nicknames are compared without regard to case.
  EXPECT_EQ(runDevportal({"add-user", "--db", db, "ema", "jine-heslo"}).err,
            "devportal: the nickname is taken\n");
  EXPECT_EQ(runDevportal({"add-user", "--db", db, "Kuba", "short"}).exitStatus, 1);
  EXPECT_EQ(runDevportal({"add-user", "--db", db, "a\tb", "heslo-123"}).exitStatus, 1);

  const std::string token = createToken();
  // The accounts were added by separate processes while the portal was running, and it has to
  // accept them without a restart.
  EXPECT_EQ(login(token, "Ema", "heslo-123")["status"], "OK");
  EXPECT_EQ(login(token, "Pepa", password)["status"], "OK");

  // reset runs beside the serving portal (WAL) and removes everything, tokens included.
  EXPECT_EQ(runDevportal({"reset", "--db", db}).exitStatus, 0);
  EXPECT_EQ(call("Token", "getStatus", Json{{"token", token}})["tokenStatus"], "dead");
  // A new token is needed here: with the old, dead one the login could fail for that reason and
  // say nothing about the account.
  EXPECT_EQ(login(createToken(), "Ema", "heslo-123")["status"], "fail");
}

// SIGTERM while clients write: the process ends by itself with status 0, every save that was
// answered OK is there after a restart, and SQLite finds the file sound.
TEST_F(CommandsTest, SigtermStopsCleanlyAndTheDatabaseStaysConsistent) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string token = signedInToken("Ema");
  std::atomic<bool> go{true};
  std::vector<std::thread> writers;
  // Sized before the threads start and never resized; each thread appends only to its own element,
  // so no lock is needed.
  std::vector<std::vector<int>> savedSlots(8);
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      HttpsClient client(portal->url(), portal->caFile());
      for (int i = 0; go && i < 1000; ++i) {
        // One slot per thread, with i only growing, so the number stored in a slot tells how far
        // its writer got.
        const int slot = t;
        const HttpsAnswer answer = client.call(
            "AppState", "saveAppState",
            Json{{"token", token},
                 {"slotNumber", slot},
                 {"metaData", std::to_string(i)},
                 {"data", Json::array({Json{{"name", "n"}, {"state", std::to_string(i)}}})}});
        if (answer.status == 200 && answerRecord(answer)["status"] == "OK") {
          savedSlots[t].push_back(i);
        } else if (answer.result != CURLE_OK) {
          // Only a transport failure ends the loop; an answer other than OK is not recorded and
          // the next number is tried.
          break;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  portal->signal(SIGTERM);
  EXPECT_EQ(portal->waitForExit(15000), 0);
  // Cleared only after the exit, so that the writers keep sending while the server stops. The
  // joins must come before savedSlots is read.
  go = false;
  for (std::thread& writer : writers) writer.join();
  EXPECT_NE(portal->serverLog().find("stopping (SIGTERM)"), std::string::npos);
  EXPECT_NE(portal->serverLog().find("stopped"), std::string::npos);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(portal->dbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);

  std::string error;
  ASSERT_TRUE(portal->restart({}, error)) << error;
  https = newClient();
  // The token from before the stop is used again, so the session has to survive the restart too.
  const Json slots = call("AppState", "getAppStates", Json{{"token", token}})["slots"];
  for (int t = 0; t < 8; ++t) {
    // A writer with no answered save was promised nothing. Otherwise, if 41 was the last one
    // answered OK, a stored 41 or 42 passes and 40 means a lost save.
    if (savedSlots[t].empty()) continue;
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [&](const Json& s) { return s["slotNumber"] == t; });
    ASSERT_NE(slot, slots.end()) << t;
    // The last save answered OK, or one after it whose answer did not arrive.
    EXPECT_GE(std::stoi((*slot)["metadata"].get<std::string>()), savedSlots[t].back());
  }
}

TEST_F(CommandsTest, TheLogCarriesNoPasswordAndNoWholeToken) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(portal->addUser("Ema", "Tajne-Heslo-42"));
  const std::string token = createToken();
  EXPECT_EQ(login(token, "Ema", "Spatne-Heslo-43")["status"], "fail");
  EXPECT_EQ(login(token, "Ema", "Tajne-Heslo-42")["status"], "OK");
  call("AppConfig", "getAppConfig", Json{{"token", token}});
  https->post("/rest/Token/amfJson", "{\"password\":\"Tajne-Heslo-42\"}");
  call("Token", "killToken", Json{{"token", token}});
  // The log is read after the process has ended, so that lines written during the stop are
  // searched too.
  EXPECT_EQ(portal->stop(), 0);
  const std::string log = portal->serverLog();
  EXPECT_NE(log.find("login"), std::string::npos) << log;
  EXPECT_NE(log.find(token.substr(0, 4) + "…(43)"), std::string::npos) << log;
  // The first 12 characters are searched for as well, since a shortened token would slip past a
  // search for the whole one; the four-character mark expected above still passes.
  for (const std::string& secret : {std::string("Tajne-Heslo-42"), std::string("Spatne-Heslo-43"),
                                    token, token.substr(0, 12)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in:\n" << log;
  }
  // Nor does the database: it keeps an Argon2id hash and a digest of the token.
  std::string stored;
  // In WAL mode recent pages may be in the side file only. If that file is gone after the stop,
  // the stream does not open and adds nothing.
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream file(portal->dbFile() + suffix, std::ios::binary);
    stored.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Finding the hash shows that the account's record is among the bytes read, which gives the
  // searches below their meaning.
  EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
  for (const std::string& secret : {std::string("Tajne-Heslo-42"), token}) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace devportal::testing
