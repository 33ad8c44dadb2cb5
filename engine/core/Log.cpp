// The log and the positional formatter.
#include "engine/core/Log.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
// Passes each written line to the live LogCapture objects, then to the console if its level
// reaches gConsoleLevel. The capture list and the console level are shared by the whole process.
// The rest makes text for Format: FloatText writes the numbers, and AppendFormatted puts the
// finished argument texts into the placeholders.
LogLevel gConsoleLevel = LogLevel::Info;
// Built on first use, so a capture or a log line during another file's static initialisation
// already finds the list ready.
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> c;
  return c;
}
const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
    default:
      return "";
  }
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  for (LogCapture* c : Captures()) c->entries_.push_back({level, std::string(text)});
  // None is the highest value: as the console level it silences the other three. The second test
  // stops a line written at None itself, which would otherwise pass every threshold.
  if (level >= gConsoleLevel && level != LogLevel::None) {
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    // The length is passed along because a string_view need not end in a null character.
    std::fprintf(out, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    std::fflush(out);
  }
}

void Log::Fatal(std::string_view reason) {
  // Bypasses Write, so captures do not receive this line.
  std::fprintf(stderr, "[fatal] %.*s\n", static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
  std::abort();
}

void Log::SetConsoleLevel(LogLevel level) { gConsoleLevel = level; }
LogLevel Log::ConsoleLevel() { return gConsoleLevel; }

// Names must match exactly, in lower case; on false, out keeps its old value.
bool Log::ParseLevel(std::string_view name, LogLevel& out) {
  if (name == "info")
    out = LogLevel::Info;
  else if (name == "warning")
    out = LogLevel::Warning;
  else if (name == "error")
    out = LogLevel::Error;
  else if (name == "none")
    out = LogLevel::None;
  else
    return false;
  return true;
}

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
  auto& c = Captures();
  // Searches by address, so captures may end in any order, not just last in, first out.
  for (auto it = c.begin(); it != c.end(); ++it)
    if (*it == this) {
      c.erase(it);
      break;
    }
}

int LogCapture::Count(std::string_view text, LogLevel level) const {
  int n = 0;
  for (const auto& e : entries_)
    if (e.text == text && (level == LogLevel::None || e.level == level)) ++n;
  return n;
}

int LogCapture::CountContaining(std::string_view text, LogLevel level) const {
  int n = 0;
  for (const auto& e : entries_)
    if (e.text.find(text) != std::string::npos && (level == LogLevel::None || e.level == level))
      ++n;
  return n;
}

std::string FloatText(double v, bool single) {
  char buf[64];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  // The web build's libc++ 13 has no floating-point to_chars: the shortest %g text that reads
  // back as the same value (the program never changes the C locale, so the point is a point).
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  // 9 digits always read back as the same float, 17 as the same double.
  for (int precision = 1; precision < 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    // The comparison is made in the caller's type: 0.1f widened to double is 0.10000000149..., yet
    // "0.1" reads back as the same float and is accepted at precision 1.
    if (single ? std::strtof(buf, nullptr) == static_cast<float>(v)
               : std::strtod(buf, nullptr) == v)
      return buf;
  }
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
#else
  // The cast back to float matters: formatted as a double, 0.1f would come out as
  // 0.10000000149011612.
  std::to_chars_result r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                  : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
#endif
}

namespace detail {
void AppendFormatted(std::string& out, std::string_view fmt, const std::vector<std::string>& args) {
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c == '{') {
      size_t close = fmt.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view idx = fmt.substr(i + 1, close - i - 1);
        size_t n = 0;
        auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), n);
        // The whole text between the braces must be an index that has an argument. With two
        // arguments, "{1}" is replaced, while "{2}", "{}" and "{1x}" are copied unchanged.
        if (ec == std::errc() && p == idx.data() + idx.size() && !idx.empty() && n < args.size()) {
          out += args[n];
          // The loop's ++i then steps past the brace. Inserted text is not scanned again, so
          // braces inside an argument stay as they are.
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
}
}  // namespace detail

}  // namespace engine
