// The log: info, warning and error lines to the console and to any sinks a test attaches.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, None = 3 };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log final {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);
  // A broken rule of the program's own code (not bad input): the reason goes to standard error
  // whatever the console level, and the program ends at once.
  [[noreturn]] static void Fatal(std::string_view reason);

  // Lines below this level are not printed to the console (sinks still get every line).
  static void SetConsoleLevel(LogLevel level);
  static LogLevel ConsoleLevel();
  static bool ParseLevel(std::string_view name, LogLevel& out);
};

// Collects every line logged while it lives; for tests.
class LogCapture final {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const { return entries_; }
  // Number of lines with exactly this text (at any level when level is None).
  int Count(std::string_view text, LogLevel level = LogLevel::None) const;
  // Number of lines that contain this text.
  int CountContaining(std::string_view text, LogLevel level = LogLevel::None) const;
  bool Has(std::string_view text, LogLevel level = LogLevel::None) const {
    return Count(text, level) > 0;
  }
  void Clear() { entries_.clear(); }

 private:
  friend class Log;
  std::vector<LogEntry> entries_;
};

// Shortest text that reads back as the same float (or double).
std::string FloatText(double v, bool single = true);

namespace detail {
void AppendFormatted(std::string& out, std::string_view fmt, const std::vector<std::string>& args);
template <class T>
std::string ToText(const T& v) {
  if constexpr (std::is_pointer_v<T> && std::is_convertible_v<const T&, std::string_view>) {
    // C libraries may give a null text for "no reason"; that is no crash.
    return v ? std::string(v) : std::string("(none)");
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "True" : "False";
  } else if constexpr (std::is_floating_point_v<T>) {
    return engine::FloatText(static_cast<double>(v), std::is_same_v<T, float>);
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                       std::is_same_v<T, unsigned char>) {
    return std::string(1, static_cast<char>(v));
  } else if constexpr (std::is_integral_v<T>) {
    // Numbers without a stream: the streams' locale machinery would otherwise be linked into
    // every program, the browser's included.
    return std::to_string(v);
  } else {
    std::ostringstream s;
    s << v;
    return s.str();
  }
}
}  // namespace detail

// Positional formatting with {0}, {1}, ... placeholders, as the system's fixed texts are written.
// Floats are written in their shortest round-trip form (0.5, 1.08, -1.37).
template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  std::vector<std::string> texts{detail::ToText(args)...};
  std::string out;
  detail::AppendFormatted(out, fmt, texts);
  return out;
}

}  // namespace engine
