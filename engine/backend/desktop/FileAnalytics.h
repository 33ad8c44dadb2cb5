// The desktop's analytics sink: every event (its name and parameters, and the time) is appended
// as one JSON line to a log under the user's XDG state folder, which is kept to a bounded size;
// when the deployment names a collector, events are also sent there in batches, kept in an
// outbox file until the collector has taken them, so that events made offline go later. Events
// are appended to both files without a sync (no frame waits for the disk); the outbox is
// rewritten whole, through the atomic writer, only when a batch has been taken.
//
// A batch is one POST of {"events":[{"time":"2025-05-01T08:30:00.250Z","name":"HomeOpen",
// "parameters":{"Version":"1.0.0"}}, ...]} with "Content-Type: application/json". A 2xx answer
// takes the batch off the outbox; a network error or a 5xx answer keeps it and waits before the
// next try (longer after each failure); any other answer means the collector will never take
// it, so it is dropped (logged).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "engine/services/Services.h"

namespace engine::desktop {

// $XDG_STATE_HOME/<appFolder>/<file> (~/.local/state/... when unset or relative); "" when
// neither can be named.
std::string UserStatePath(std::string_view appFolder, std::string_view file);

struct FileAnalyticsOptions {
  std::string logPath;                             // "" for no log
  std::size_t maxLogBytes = std::size_t{1} << 20;  // then it moves to "<log>.1" (one kept)
  std::string collectorUrl;                        // "" for no uploads
  std::string outboxPath;                          // "" keeps the outbox in memory only
  std::size_t maxOutboxEvents = 1000;              // the oldest go first beyond it
  std::size_t batchSize = 50;
  double sendIntervalSeconds = 10;  // between batches while events wait
  double retrySeconds = 30;         // after a failure, doubling up to maxRetrySeconds
  double maxRetrySeconds = 600;
};

class FileAnalytics final : public AnalyticsSink {
 public:
  // Uploads go through services.http(); `now` gives seconds of a steady clock (tests pass their
  // own). The outbox file is read now.
  FileAnalytics(FileAnalyticsOptions options, Services& services, std::function<double()> now = {});
  // A batch under way counts as not sent: its events stay in the outbox.
  ~FileAnalytics() override;

  void Send(std::string_view name, const AnalyticsParameters& parameters) override;
  // Once per frame: takes the answer of the batch under way, and starts the next one when due.
  void Update();
  // Seconds until Update has a batch to start, so that a still screen wakes for it: infinite
  // while none waits, there is no collector, or a batch is under way (its request keeps the
  // frames going until the answer comes).
  double SecondsUntilDue() const;

  std::size_t waiting() const { return outbox_.size(); }
  bool sending() const { return static_cast<bool>(upload_); }

 private:
  void Append(const std::string& path, const std::string& line);
  void LoadOutbox();
  void SaveOutbox();
  void Finished(const HttpResponse& response);

  FileAnalyticsOptions options_;
  Services& services_;
  std::function<double()> now_;
  std::deque<std::string> outbox_;  // one JSON event per entry
  HttpRequestHandle upload_;
  std::size_t uploading_ = 0;  // events of the batch under way (the front of the outbox)
  double nextSend_ = 0;
  double retry_ = 0;
  bool warned_ = false;
};

}  // namespace engine::desktop
