// The analytics log, the outbox and the batches to the collector.
#include "engine/backend/desktop/FileAnalytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/AtomicFile.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"

namespace engine::desktop {

namespace {

using Json = nlohmann::ordered_json;

// Records analytics events as JSON lines in a local log and, when a collector address is set,
// delivers them over HTTP in batches. Send queues an event in outbox_ and mirrors it in the outbox
// file, which the constructor reads back so that unsent events outlive a run. Update has to be
// called repeatedly: it posts a batch from the front of the queue, and once the upload is done
// Finished removes the batch or sets a later try. While an upload runs, uploading_ counts the
// events at the front that must stay in place.
std::string Compact(const Json& j) {
  // Indent -1 puts everything on one line and newlines inside strings are escaped, so one event is
  // one line of the file. Text that is not valid UTF-8 gets replacement characters instead of an
  // exception.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The wall-clock time of now in UTC, to the millisecond: "2025-05-01T08:30:00.250Z".
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

// Steady time, because a change of the wall clock must not shift the sending schedule.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Creates the folders on the way but not the last part, which is the file: "/a/b/log" makes /a and
// /a/b. A folder that exists is no failure.
bool MakeParentFolders(const std::string& path) {
  for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
       pos = path.find('/', pos + 1)) {
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string UserStatePath(std::string_view appFolder, std::string_view file) {
  const std::string tail = "/" + std::string(appFolder) + "/" + std::string(file);
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored. With no usable folder the result is empty, and an empty
  // logPath or outboxPath turns that file off.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + tail;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state" + tail;
  return "";
}

FileAnalytics::FileAnalytics(FileAnalyticsOptions options, Services& services,
                             std::function<double()> now)
    : options_(std::move(options)),
      services_(services),
      now_(now ? std::move(now) : SteadySeconds) {
  LoadOutbox();
  nextSend_ = now_();
}

// An unfinished batch is still in the outbox file, if there is one, and the next run sends it
// again.
FileAnalytics::~FileAnalytics() { upload_.Release(); }

void FileAnalytics::Send(std::string_view name, const AnalyticsParameters& parameters) {
  Json event = Json::object();
  event["time"] = UtcNow();
  event["name"] = name;
  Json params = Json::object();
  for (const auto& [k, v] : parameters) params[k] = v;
  event["parameters"] = std::move(params);
  const std::string line = Compact(event);
  if (!options_.logPath.empty()) {
    struct stat st {};
    // Example: with maxLogBytes 1000, a log of 980 bytes and a line of 25 make 1006 with the
    // newline, so the log is renamed first.
    if (stat(options_.logPath.c_str(), &st) == 0 &&
        static_cast<std::size_t>(st.st_size) + line.size() + 1 > options_.maxLogBytes) {
      // One older log is kept; what was before it goes.
      const std::string older = options_.logPath + ".1";
      rename(options_.logPath.c_str(), older.c_str());
    }
    Append(options_.logPath, line);
  }
  if (options_.collectorUrl.empty()) return;
  outbox_.push_back(line);
  if (outbox_.size() > options_.maxOutboxEvents && outbox_.size() > uploading_) {
    while (outbox_.size() > options_.maxOutboxEvents && outbox_.size() > uploading_) {
      // The oldest event that is not being uploaded goes: with 20 in flight that is index 20. The
      // file is rewritten afterwards, because appending cannot remove a line.
      outbox_.erase(outbox_.begin() + static_cast<std::ptrdiff_t>(uploading_));
    }
    SaveOutbox();
  } else if (!options_.outboxPath.empty()) {
    // Appended without a sync: a line cut by a crash is left out when the outbox is read.
    Append(options_.outboxPath, line);
  }
}

void FileAnalytics::Append(const std::string& path, const std::string& line) {
  MakeParentFolders(path);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  const std::string text = line + "\n";
  // One write of O_APPEND: the line is never interleaved with another writer's.
  if (fd < 0 || write(fd, text.data(), text.size()) < 0) {
    // One warning for the log and the outbox together, or a full disk would bring one per event.
    if (!warned_) {
      warned_ = true;
      Log::Warning(
          Format("The analytics file {0} cannot be written ({1}).", path, std::strerror(errno)));
    }
  }
  if (fd >= 0) close(fd);
}

void FileAnalytics::LoadOutbox() {
  if (options_.outboxPath.empty() || options_.collectorUrl.empty()) return;
  std::string text, error;
  if (!ReadFileText(options_.outboxPath, text, &error, kMaxSettingsFileBytes)) {
    if (access(options_.outboxPath.c_str(), F_OK) == 0) {
      Log::Warning(Format("The analytics outbox {0} cannot be read ({1}); its events are lost.",
                          options_.outboxPath, error));
    }
    return;
  }
  std::size_t dropped = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // With exceptions off, a broken line parses to a discarded value, which is no object and is
    // counted as dropped.
    const Json j = Json::parse(line, nullptr, false);
    if (j.is_object() && j.contains("name") && j["name"].is_string()) {
      outbox_.push_back(Compact(j));
    } else {
      ++dropped;
    }
  }
  while (outbox_.size() > options_.maxOutboxEvents) outbox_.pop_front();
  if (dropped > 0) {
    Log::Warning(Format("{0} damaged lines of the analytics outbox {1} are left out.", dropped,
                        options_.outboxPath));
  }
}

void FileAnalytics::SaveOutbox() {
  if (options_.outboxPath.empty() || options_.collectorUrl.empty()) return;
  std::string text;
  for (const std::string& line : outbox_) text += line + "\n";
  std::string error;
  if (!WriteFileAtomically(options_.outboxPath, text, &error)) {
    Log::Warning(Format("The analytics outbox is not saved: {0}", error));
  }
}

void FileAnalytics::Update() {
  if (upload_) {
    if (!upload_.IsDone()) return;
    // Copied, since the upload is released before the response is used.
    const HttpResponse response = upload_.response();
    upload_.Release();
    Finished(response);
  }
  if (options_.collectorUrl.empty() || outbox_.empty() || now_() < nextSend_) return;
  uploading_ = std::min(options_.batchSize, outbox_.size());
  std::string body = "{\"events\":[";
  for (std::size_t i = 0; i < uploading_; ++i) {
    if (i > 0) body += ",";
    body += outbox_[i];
  }
  body += "]}";
  HttpRequest request;
  request.url = options_.collectorUrl;
  request.body = std::move(body);
  request.headerName = "Content-Type";
  request.headerValue = "application/json";
  upload_ = services_.http().Post(std::move(request));
}

double FileAnalytics::SecondsUntilDue() const {
  // Infinity means that no send is scheduled. A running upload counts too, because its end is
  // noticed by Update and not by time.
  if (options_.collectorUrl.empty() || outbox_.empty() || upload_)
    return std::numeric_limits<double>::infinity();
  return std::max(0.0, nextSend_ - now_());
}

void FileAnalytics::Finished(const HttpResponse& response) {
  const std::size_t batch = uploading_;
  uploading_ = 0;
  const bool taken =
      !response.networkError && response.responseCode >= 200 && response.responseCode < 300;
  // Network errors and 5xx answers may pass, so the batch is kept. Another refusal, such as 400,
  // would likely come again, and dropping the batch keeps it from blocking the events behind it.
  const bool later = response.networkError || response.responseCode >= 500;
  if (taken || !later) {
    if (!taken) {
      Log::Warning(
          Format("The analytics collector refuses {0} events (status {1}); they are dropped.",
                 batch, response.responseCode));
    }
    outbox_.erase(outbox_.begin(), outbox_.begin() + static_cast<std::ptrdiff_t>(batch));
    SaveOutbox();
    retry_ = 0;
    // A backlog goes on at once: with batches of 50 and 120 queued, 70 remain and the next is due
    // now; then 20 remain and wait for sendIntervalSeconds.
    nextSend_ = now_() + (outbox_.size() >= options_.batchSize ? 0 : options_.sendIntervalSeconds);
    return;
  }
  // Doubles from retrySeconds up to the limit: 30 with a limit of 100 gives 30, 60, 100. The
  // events stay at the front and go out again.
  retry_ = retry_ == 0 ? options_.retrySeconds : std::min(retry_ * 2, options_.maxRetrySeconds);
  nextSend_ = now_() + retry_;
}

}  // namespace engine::desktop
