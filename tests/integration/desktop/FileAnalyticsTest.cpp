// The desktop's analytics sink: one JSON line per event in a bounded log, and batches to the
// collector kept in an outbox until taken, across failures and restarts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/backend/desktop/FileAnalytics.h"
#include "engine/core/Log.h"
#include "tests/support/TempContent.h"

namespace {

using engine::HttpResponse;
using engine::desktop::FileAnalytics;
using engine::desktop::FileAnalyticsOptions;

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Expects each line to end in a newline, the last one too: `start` then lands on text.size() and
// the loop stops. A line that is not JSON makes parse throw, which fails the test.
std::vector<nlohmann::json> Lines(const std::string& path) {
  std::vector<nlohmann::json> out;
  const std::string text = Read(path);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

class FileAnalyticsTest : public ::testing::Test {
 protected:
  // The services take ownership of the client, so the raw pointer is taken before the move and
  // stays usable while services_ holds it. The two intervals differ, 10 and 30 seconds, so a test
  // can tell which one is being waited for.
  FileAnalyticsTest() {
    auto http = std::make_unique<engine::ScriptedHttpClient>();
    http_ = http.get();
    services_.SetHttpClient(std::move(http));
    options_.logPath = dir_.dir() + "/state/pairs/analytics.jsonl";
    options_.outboxPath = dir_.dir() + "/state/pairs/analytics-outbox.jsonl";
    options_.collectorUrl = "https://collect.example/events";
    options_.sendIntervalSeconds = 10;
    options_.retrySeconds = 30;
  }
  // Tests change options_ before calling this. The clock is a lambda that reads now_ at each call,
  // so a test passes time by adding to now_ without sleeping.
  std::unique_ptr<FileAnalytics> Make() {
    return std::make_unique<FileAnalytics>(options_, services_, [this] { return now_; });
  }
  // One frame: the client's answers, then the sink.
  void Frame(FileAnalytics& a) {
    // The order matters: an answer scripted before the frame reaches the sink first, and Update
    // then acts on it in the same frame.
    services_.Poll();
    a.Update();
  }

  testsupport::TempContent dir_;
  engine::Services services_;
  engine::ScriptedHttpClient* http_;
  FileAnalyticsOptions options_;
  double now_ = 100;
};

TEST_F(FileAnalyticsTest, EveryEventIsOneJsonLineOfTheLog) {
  // An empty URL means no collector; events then go to the log alone.
  options_.collectorUrl.clear();
  auto a = Make();
  a->Send("HomeOpen", {});
  a->Send("SettingsLogin", {{"Version", "1.0.0"}, {"Comment", "ž \"x\""}});
  const auto lines = Lines(options_.logPath);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "HomeOpen");
  // An event without parameters still carries an empty object, so a reader of the log finds the
  // field on both lines.
  EXPECT_EQ(lines[0]["parameters"], nlohmann::json::object());
  EXPECT_EQ(lines[1]["parameters"]["Comment"], "ž \"x\"");
  const std::string time = lines[0]["time"];
  // 24 characters fit a UTC time with milliseconds, YYYY-MM-DDTHH:MM:SS.mmmZ: 10 for the date, 1
  // for the T, 12 for the time and 1 for the Z.
  EXPECT_EQ(time.size(), 24u);
  EXPECT_EQ(time.back(), 'Z');
  struct stat st {};
  stat(options_.logPath.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Without a collector nothing is kept to send.
  EXPECT_EQ(a->waiting(), 0u);
  Frame(*a);
  EXPECT_TRUE(http_->sent().empty());
}

TEST_F(FileAnalyticsTest, TheLogIsBounded) {
  options_.maxLogBytes = 1000;
  auto a = Make();
  // The values alone take 44 bytes an event (8 for the name, 7 and 5 for the parameter, 24 for the
  // time), so 100 events far exceed the 1000 allowed and the log must roll over more than once.
  for (int i = 0; i < 100; ++i) a->Send("HomeOpen", {{"Version", "1.0.0"}});
  EXPECT_LE(Read(options_.logPath).size(), 1000u);
  EXPECT_LE(Read(options_.logPath + ".1").size(), 1000u);
  // A filled ".1" shows that older lines were moved there when the log reached its limit, and not
  // simply cut off.
  EXPECT_GT(Read(options_.logPath + ".1").size(), 0u);
}

TEST_F(FileAnalyticsTest, BatchesGoToTheCollectorAndFailuresWaitForLater) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  auto a = Make();
  // How long a still screen may sleep before the sink has a batch to start.
  EXPECT_EQ(a->SecondsUntilDue(), kNever);
  a->Send("HomeOpen", {{"Version", "1.0.0"}});
  a->Send("SettingsOpen", {});
  // The first batch is due at once; the send interval counts only after an earlier batch.
  EXPECT_EQ(a->SecondsUntilDue(), 0);
  Frame(*a);
  EXPECT_EQ(a->SecondsUntilDue(), kNever);  // under way: the request wakes the loop itself
  ASSERT_EQ(http_->sent().size(), 1u);
  const engine::HttpRequest& r = http_->sent()[0].request;
  EXPECT_EQ(r.url, "https://collect.example/events");
  EXPECT_EQ(r.headerName, "Content-Type");
  EXPECT_EQ(r.headerValue, "application/json");
  const auto body = nlohmann::json::parse(r.body);
  ASSERT_EQ(body["events"].size(), 2u);
  EXPECT_EQ(body["events"][0]["name"], "HomeOpen");
  EXPECT_EQ(body["events"][1]["name"], "SettingsOpen");

  // Offline: kept, and tried again after the wait.
  http_->Script("", HttpResponse::NetworkFailure("Couldn't connect to server"));
  Frame(*a);
  EXPECT_EQ(a->waiting(), 2u);
  // After a failure the wait is retrySeconds, 30, and not the send interval of 10.
  EXPECT_EQ(a->SecondsUntilDue(), 30);
  // The failure came at 100, so the retry is due at 130. At 129 nothing is sent and one second is
  // left; adding 2 more gives 131, past the due time.
  now_ += 29;
  Frame(*a);
  EXPECT_EQ(http_->sent().size(), 1u);
  EXPECT_EQ(a->SecondsUntilDue(), 1);
  now_ += 2;
  a->Send("SettingsClose", {});
  Frame(*a);
  ASSERT_EQ(http_->sent().size(), 2u);
  // The retry is built anew from what waits: the two kept events and the one sent meanwhile make
  // 3.
  EXPECT_EQ(nlohmann::json::parse(http_->sent()[1].request.body)["events"].size(), 3u);
  // 204 has no body, yet it counts as taken: the status decides.
  http_->Script("", HttpResponse::Ok("", 204));
  Frame(*a);
  EXPECT_EQ(a->waiting(), 0u);
  EXPECT_EQ(Read(options_.outboxPath), "");
  EXPECT_EQ(a->SecondsUntilDue(), kNever);
  // An event after a batch was taken goes with the next one, a send interval later.
  a->Send("HomeOpen", {});
  // The clock still stands at 131, when the last batch went out, so the full interval of 10
  // remains.
  EXPECT_EQ(a->SecondsUntilDue(), 10);
}

TEST_F(FileAnalyticsTest, EventsNotYetSentOutliveTheProgram) {
  {
    // The block destroys the first sink while its request is unanswered, so the outbox file is all
    // that links it to the second one.
    auto a = Make();
    a->Send("HomeOpen", {});
    Frame(*a);  // under way when the program ends
  }
  auto b = Make();
  // The count is right before any frame, so the outbox is read while the sink is being
  // constructed.
  EXPECT_EQ(b->waiting(), 1u);
  Frame(*b);
  // One request came from each sink, both with the same event. An event leaves the outbox only
  // when answered, so a collector may receive it twice after a restart.
  ASSERT_EQ(http_->sent().size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(http_->sent()[1].request.body)["events"][0]["name"], "HomeOpen");
}

TEST_F(FileAnalyticsTest, ACollectorThatRefusesDropsTheBatch) {
  engine::LogCapture log;
  auto a = Make();
  a->Send("HomeOpen", {});
  Frame(*a);
  // The collector answered and said no, unlike the network failure above, so the batch is given up
  // and not kept for a retry.
  http_->Script("", HttpResponse::HttpFailure(400, "bad"));
  Frame(*a);
  EXPECT_EQ(a->waiting(), 0u);
  EXPECT_EQ(log.CountContaining("refuses 1 events"), 1);
}

TEST_F(FileAnalyticsTest, ADamagedOutboxLineIsLeftOut) {
  ::mkdir((dir_.dir() + "/state").c_str(), 0700);
  ::mkdir((dir_.dir() + "/state/pairs").c_str(), 0700);
  // Of the three lines the first is a whole event, the second is not JSON, and the third is valid
  // JSON but an array and not an event object. That gives 1 waiting and 2 damaged.
  std::ofstream(options_.outboxPath, std::ios::binary)
      << "{\"time\":\"t\",\"name\":\"HomeOpen\",\"parameters\":{}}\nnot json\n[1]\n";
  engine::LogCapture log;
  // The log capture has to exist before this, since the outbox is read here. Both bad lines are
  // reported in one message.
  auto a = Make();
  EXPECT_EQ(a->waiting(), 1u);
  EXPECT_EQ(log.CountContaining("2 damaged lines"), 1);
}

}  // namespace
