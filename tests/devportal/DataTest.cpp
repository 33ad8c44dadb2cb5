// The data behind the operations: saved states per account and slot, ranks and their credit,
// signed counters, the server's clock, nicknames that look like SQL, and many writers at once.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <set>
#include <thread>

#include "Crypto.hpp"
#include "PortalFixture.hpp"

namespace devportal::testing {
namespace {

// These helpers send the AppState operations and hand back the answer's record, so a test can
// compare members directly. The request spells the slot's text metaData, while the listing returns
// it as metadata; a test that compares the two has to use both spellings.
class DataTest : public PortalTest {
 protected:
  // The states go in as a JSON array of objects built by state(). An empty array is a valid save
  // too: it takes a slot that holds no states.
  Json save(const std::string& token, int slot, const std::string& metadata, const Json& states) {
    return call(
        "AppState", "saveAppState",
        Json{{"token", token}, {"slotNumber", slot}, {"metaData", metadata}, {"data", states}});
  }
  // The name is matched against the name given to state() when saving. The text comes back in
  // Base64, so callers either decode it or compare with the encoded form.
  Json load(const std::string& token, int slot, const std::string& name) {
    return call("AppState", "loadAppState",
                Json{{"token", token}, {"slotNumber", slot}, {"resourceName", name}});
  }
  // Drops the status and returns just the list, which is an empty array for an account without
  // saves.
  Json slots(const std::string& token) {
    return call("AppState", "getAppStates", Json{{"token", token}})["slots"];
  }
  // The text is sent as it is, not encoded; Base64 appears only on the way back. A state saved as
  // "7" is loaded as "Nw==".
  static Json state(const std::string& name, const std::string& text) {
    return Json{{"name", name}, {"state", text}};
  }
};

TEST_F(DataTest, SavedStatesAreKeptPerAccountAndSlotAndLoadInBase64) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string ema = signedInToken("Ema");
  const std::string pepa = signedInToken("Pepa");
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  // Slot 2 is saved before slot 0, so the listing below shows that slots come in the order of
  // their numbers and not of their saves.
  EXPECT_EQ(
      save(ema, 2, "druhá", Json::array({state("board", czech), state("score", "7")}))["status"],
      "OK");
  EXPECT_EQ(save(ema, 0, "první", Json::array())["status"], "OK");
  // Slot 0 was saved without any states and is listed all the same; a slot exists through its
  // save, not through its content.
  EXPECT_EQ(slots(ema), Json::parse(R"([{"slotNumber":0,"metadata":"první"},
                                        {"slotNumber":2,"metadata":"druhá"}])"));
  EXPECT_EQ(slots(pepa), Json::array());

  const Json loaded = load(ema, 2, "board");
  EXPECT_EQ(loaded["status"], "OK");
  // The Czech text has letters of more than one byte in UTF-8. Comparing after decoding shows that
  // the bytes went through JSON, storage and Base64 unchanged.
  EXPECT_EQ(base64Decode(loaded["state"].get<std::string>()), czech);
  // "7" is the single byte 0x37, and one byte encodes to two characters and two padding signs:
  // "Nw==".
  EXPECT_EQ(load(ema, 2, "score")["state"], "Nw==");
  EXPECT_EQ(load(ema, 2, "nothing")["status"], "ERROR");
  EXPECT_EQ(load(pepa, 2, "board")["status"], "ERROR") << "another account's slot";

  // Saving a slot again replaces all of it.
  EXPECT_EQ(save(ema, 2, "znovu", Json::array({state("score", "9")}))["status"], "OK");
  // "board" was in the first save but not in the second, so finding it here would mean that the
  // saves were merged.
  EXPECT_EQ(load(ema, 2, "board")["status"], "ERROR");
  EXPECT_EQ(load(ema, 2, "score")["state"], "OQ==");

  EXPECT_EQ(call("AppState", "removeAppState", Json{{"token", ema}, {"slotNumber", 2}})["status"],
            "OK");
  // The first removal freed the slot, so the same request now names a slot that does not exist and
  // gets an error instead of a second OK.
  EXPECT_EQ(call("AppState", "removeAppState", Json{{"token", ema}, {"slotNumber", 2}})["status"],
            "ERROR");
  EXPECT_EQ(load(ema, 2, "score")["status"], "ERROR");
  // Removing slot 2 leaves the neighbouring slot and its metadata as they were.
  EXPECT_EQ(slots(ema), Json::parse(R"([{"slotNumber":0,"metadata":"první"}])"));
}

TEST_F(DataTest, AnAccountHasAtMostTheConfiguredNumberOfSlots) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string token = signedInToken("Ema");
  // The limit is read from the configuration the client itself receives, so the loop below fills
  // exactly as many slots as the server announces.
  const int maxSlots =
      call("AppConfig", "getAppConfig", Json{{"token", token}})["application"]["saveStateMaxSlots"];
  // Fatal on a mismatch, because the refusal and the final count of 10 further down only make
  // sense with this limit.
  ASSERT_EQ(maxSlots, 10);
  // The slot numbers are 0, 7, 14 and so on up to 63. Most lie above 9, which shows that the limit
  // counts the slots in use and does not bound the slot number.
  for (int slot = 0; slot < maxSlots; ++slot) {
    EXPECT_EQ(save(token, slot * 7, "m", Json::array())["status"], "OK") << slot;
  }
  // This would be the eleventh slot. Its number alone is no reason to refuse it; the ten slots
  // already taken are.
  EXPECT_EQ(save(token, 1000, "m", Json::array())["status"], "ERROR");
  // Slot 7 was filled in the loop's second round, so this save needs no new slot and passes
  // although the account is full.
  EXPECT_EQ(save(token, 7, "again", Json::array())["status"], "OK") << "a slot in use is replaced";
  // Neither the refused save nor the replacement changed the number of slots.
  EXPECT_EQ(slots(token).size(), 10u);
}

TEST_F(DataTest, SaveRankCreditsOnePerTenPointsUpToAHundred) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string token = signedInToken("Ema");
  // Credit is the score divided by ten, rounded down and kept within 0 to 100: 150 gives 15, 9
  // gives 0, and -40 gives 0 instead of -4. 1000 just reaches the cap, and INT_MAX checks that the
  // largest int is capped as well.
  const std::vector<std::pair<int, int>> cases = {{150, 15}, {9, 0},      {0, 0},
                                                  {-40, 0},  {1000, 100}, {INT_MAX, 100}};
  // The cases share one slot and are saved one after another. After 150 earned 15, the score 9
  // still earns 0, so the credit follows the score just sent and not the best one so far.
  for (const auto& [score, credit] : cases) {
    const Json record = call("Ranking", "saveRank",
                             Json{{"token", token},
                                  {"slotNumber", 2},
                                  {"score", score},
                                  {"time", 0},
                                  {"finished", false},
                                  {"level", 0}});
    EXPECT_EQ(record["status"], "OK");
    EXPECT_EQ(record["credit"], credit) << score;
  }
  // The answer member may be a string or absent as well as null.
  EXPECT_EQ(call("Ranking", "saveRank",
                 Json{{"token", token},
                      {"slotNumber", 3},
                      {"score", 20},
                      {"time", 0},
                      {"finished", true},
                      {"answer", "x"},
                      {"level", 1}})["status"],
            "OK");
}

// The signature is (signing constant XOR session ticket) + increment in wrapping 32-bit
// arithmetic; anything else is refused and changes nothing.
TEST_F(DataTest, IncrementCounterChecksTheSignature) {
  ASSERT_NO_FATAL_FAILURE(start());
  // No login follows for this token, so the test also shows that counters work before a player
  // signs in.
  const std::string token = createToken();
  // The ticket is one half of the signature and belongs to this token; signatures made with
  // another ticket are refused below.
  const std::int32_t ticket = sessionTicket(token);
  // The increment and the signature are passed separately so that the test can pair an increment
  // with a signature that does not belong to it.
  const auto increment = [&](int by, std::int32_t signature) {
    return call(
        "Metric", "incrementCounter",
        Json{{"key", "hry"}, {"increment", by}, {"signature", signature}, {"token", token}});
  };
  const auto count = [&] {
    return call("Metric", "getCounter", Json{{"token", token}, {"key", "hry"}})["count"].get<int>();
  };
  // A key that was not incremented before counts as 0 and is not an error.
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(increment(5, signatureFor(ticket, 5)),
            Json::parse(R"({"status":"OK","code":"INCREMENTED"})"));
  EXPECT_EQ(count(), 5);
  // Four ways to be wrong for an increment of 5: the signature of another increment, one made with
  // ticket 0, the right one with its lowest bit flipped, and plain zero.
  for (const std::int32_t wrong : {signatureFor(ticket, 4), signatureFor(0, 5),
                                   signatureFor(ticket, 5) ^ 1, std::int32_t{0}}) {
    EXPECT_EQ(increment(5, wrong), Json::parse(R"({"status":"ERROR","code":"BAD_SIGNATURE"})"));
  }
  // Still 5, so none of the four refused requests added anything before its signature was
  // rejected.
  EXPECT_EQ(count(), 5);
  // Sums beyond the 32-bit range wrap, in the signature and in the count.
  EXPECT_EQ(increment(INT_MAX, signatureFor(ticket, INT_MAX))["status"], "OK");
  // Adding as unsigned keeps the expectation itself free of signed overflow, which is undefined in
  // C++. 5 + 2147483647 is 2147483652, which reads as -2147483644 in 32 signed bits.
  EXPECT_EQ(count(), static_cast<std::int32_t>(5u + static_cast<std::uint32_t>(INT_MAX)));
  // Negative increments are allowed as long as they are signed like the others.
  EXPECT_EQ(increment(-1, signatureFor(ticket, -1))["status"], "OK");
  // Counters are separate per key: the increments of "hry" do not show under another name.
  EXPECT_EQ(call("Metric", "getCounter", Json{{"token", token}, {"key", "jiný"}})["count"], 0);
  // The signature is the correct one for the live token, so the code in the answer shows that the
  // token is what gets refused.
  EXPECT_EQ(call("Metric", "incrementCounter",
                 Json{{"key", "hry"},
                      {"increment", 1},
                      {"signature", signatureFor(ticket, 1)},
                      {"token", "dead"}}),
            Json::parse(R"({"status":"ERROR","code":"DEAD_TOKEN"})"));
  // An empty key is an error, unlike an unknown one, which simply counts 0.
  EXPECT_EQ(call("Metric", "getCounter", Json{{"token", token}, {"key", ""}})["status"], "ERROR");
}

TEST_F(DataTest, ServerStatusAnswersTheCurrentTimeInMilliseconds) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Whole milliseconds since the epoch, cut off and not rounded, so a reading is not later than
  // the moment it was taken.
  const auto ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  // The request is enclosed by two readings of the clock, and the server's time must lie between
  // them. Both bounds are inclusive because the whole exchange may fit into one millisecond.
  const auto before = ms();
  // An empty token is enough here; the operation answers without a session.
  const Json record = call("ServerStatus", "getServerStatus", Json{{"token", ""}});
  const auto after = ms();
  EXPECT_EQ(record["status"], "OK");
  // Milliseconds since 1970 do not fit into 32 bits, hence the 64-bit type.
  EXPECT_GE(record["now"].get<std::int64_t>(), before);
  EXPECT_LE(record["now"].get<std::int64_t>(), after);
}

// Nicknames, passwords and texts that would change an SQL statement made by pasting are plain
// data: each account signs in with its own password only, and nothing else is matched.
TEST_F(DataTest, NicknamesThatLookLikeSqlAreJustNicknames) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The nicknames hold quotes, comment signs, whole statements and the LIKE wildcard "%". Ema's
  // nickname is ordinary, but her password is a condition that would be true if it became part of
  // a query.
  const std::vector<std::pair<std::string, std::string>> accounts = {
      {"Robert'); DROP TABLE accounts;--", "heslo-1"},
      {"x' OR '1'='1", "heslo-2"},
      {"\"; DELETE FROM tokens; --", "heslo-3"},
      {"%", "heslo-4"},
      {"Ema", "' OR ''='"},
  };
  // The accounts are all created before the first login, so a nickname that ran as a statement
  // would already have done its damage when the logins below are tried.
  for (const auto& [nick, password] : accounts)
    ASSERT_TRUE(portal->addUser(nick, password)) << nick;
  const std::string token = createToken();
  // One token signs in as each account in turn. The nick in the configuration tells which account
  // the login really matched, which the status OK alone would not.
  for (const auto& [nick, password] : accounts) {
    EXPECT_EQ(login(token, nick, password)["status"], "OK") << nick;
    EXPECT_EQ(call("AppConfig", "getAppConfig", Json{{"token", token}})["player"]["nick"], nick);
  }
  // None of these is an account. "E%" and "_ma" would match Ema if nicknames were compared with
  // LIKE, and "Ema' --" would comment out the password check if it were pasted into a statement.
  for (const std::string nick :
       {"' OR '1'='1", "' OR 1=1 --", "x' OR '1'='1' --", "E%", "_ma", "Ema' --"}) {
    // Both passwords belong to real accounts, the first to Robert and the second to Ema. If a
    // nickname matched too much, one of them could let the login through.
    EXPECT_EQ(login(token, nick, "heslo-1")["status"], "fail") << nick;
    EXPECT_EQ(login(token, nick, "' OR ''='")["status"], "fail") << nick;
  }
  // The nickname exists and so does the password, but they belong to different accounts.
  EXPECT_EQ(login(token, "Ema", "heslo-1")["status"], "fail");
  // States with such names and texts come back as they went in.
  const std::string text = "'); DELETE FROM states; --";
  // The same text serves as metadata, state name and state content, so one save covers the three
  // places where it is stored.
  EXPECT_EQ(save(token, 1, text, Json::array({state(text, text)}))["status"], "OK");
  EXPECT_EQ(base64Decode(load(token, 1, text)["state"].get<std::string>()), text);
  EXPECT_EQ(slots(token)[0]["metadata"], text);
  // As a condition this name would be true for any state and would find the one just saved; as
  // plain data it matches nothing.
  EXPECT_EQ(load(token, 1, "' OR '1'='1")["status"], "ERROR");
}

// Many clients write at once: every request is answered, none with a storage error, and the
// counter holds the sum of all increments.
TEST_F(DataTest, ConcurrentWritersAllSucceed) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The threads share one token and so one account. Their writes meet on the same counter, slots
  // and ranks, which separate accounts would avoid.
  const std::string token = signedInToken("Ema");
  const std::int32_t ticket = sessionTicket(token);
  constexpr int kThreads = 32;
  constexpr int kRounds = 15;
  std::vector<std::thread> threads;
  // Each thread writes only to the element at its own index, and the vector has its full size
  // before the first thread starts, so no lock is needed. The tokens below work the same way.
  std::vector<std::vector<std::string>> problems(kThreads);
  std::vector<std::string> tokens(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference and outlives the threads, which are joined further down.
    threads.emplace_back([&, t] {
      HttpsClient client(portal->url(), portal->caFile());
      // Collects failures as text for the main thread to report after the join. A record without a
      // status passes, since createToken answers only with flashvars; contains() is asked first
      // because record is const and reading a missing member of it is not allowed.
      const auto expect = [&](const HttpsAnswer& answer, const char* what) {
        const Json record = answerRecord(answer);
        if (answer.status != 200 || !record.is_object() ||
            (record.contains("status") && record["status"] != "OK")) {
          problems[t].push_back(std::string(what) + ": " + std::to_string(answer.status) + " " +
                                answer.body + answer.error);
        }
      };
      for (int round = 0; round < kRounds; ++round) {
        expect(client.call("Metric", "incrementCounter",
                           Json{{"key", "spolu"},
                                {"increment", 2},
                                {"signature", signatureFor(ticket, 2)},
                                {"token", token}}),
               "incrementCounter");
        // Thirty-two threads share ten slots, so three or four of them keep replacing the same
        // one: threads 3, 13 and 23 all write to slot 3. The metadata names the writer for the
        // check at the end.
        expect(client.call("AppState", "saveAppState",
                           Json{{"token", token},
                                {"slotNumber", t % 10},
                                {"metaData", std::to_string(t)},
                                {"data", Json::array({Json{{"name", "n"},
                                                           {"state", std::to_string(round)}}})}}),
               "saveAppState");
        expect(client.call("Ranking", "saveRank",
                           Json{{"token", token},
                                {"slotNumber", t % 5},
                                {"score", round},
                                {"time", 0},
                                {"finished", false},
                                {"level", 0}}),
               "saveRank");
      }
      const HttpsAnswer created = client.call("Token", "createToken", createTokenData());
      expect(created, "createToken");
      tokens[t] = answerRecord(created)["flashvars"].value("token", "");
    });
  }
  // The join has to come before problems and tokens are read; until then the threads may still be
  // writing to them.
  for (std::thread& thread : threads) thread.join();
  // The message is built only when the expectation fails, so problems[t][0] is not touched for an
  // empty list.
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(problems[t].empty()) << problems[t][0];
  // 32 threads times 15 rounds times 2 is 960. A smaller number would mean that two increments
  // read the same old value and one of them was lost.
  EXPECT_EQ(call("Metric", "getCounter", Json{{"token", token}, {"key", "spolu"}})["count"],
            kThreads * kRounds * 2);
  const Json saved = slots(token);
  EXPECT_EQ(saved.size(), 10u);
  for (const Json& slot : saved) {
    const int writer = std::stoi(slot["metadata"].get<std::string>());
    // Slot 3 may end with "3", "13" or "23", depending on who came last, but not with the metadata
    // of a thread that writes elsewhere.
    EXPECT_EQ(writer % 10, slot["slotNumber"]) << "a slot holds one of its writers' saves";
  }
  // A set drops duplicates, so 32 entries mean that no two threads received the same token.
  EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), std::size_t{kThreads});
  // Answers that are OK would not reveal a locking message that reached only the server's log, so
  // the log is searched too.
  EXPECT_EQ(portal->serverLog().find("locked"), std::string::npos);
}

}  // namespace
}  // namespace devportal::testing
