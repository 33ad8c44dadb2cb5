// Command-line parsing.
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {
// Accepts the text only if the number takes up all of it: "12" passes, while "12x", " 12", "+12",
// an empty string and a value too large for T fail. After a failure like "12x", out may already
// hold 12, so callers must go by the result.
template <class T>
bool Number(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// The largest side a window may be asked for: far past any screen, well within what SDL and GL
// take.
constexpr int kMaxWindowSide = 16384;

// "WxH" in whole screen points, each side from 1 to kMaxWindowSide.
bool WindowSize(const std::string& s, int& width, int& height) {
  // Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because "600x2" is
  // not a whole number.
  const std::size_t x = s.find('x');
  if (x == std::string::npos) return false;
  // Parsed into locals, so that a refused size leaves the caller's width and height as they were.
  int w = 0, h = 0;
  if (!Number(s.substr(0, x), w) || !Number(s.substr(x + 1), h)) return false;
  if (w < 1 || h < 1 || w > kMaxWindowSide || h > kMaxWindowSide) return false;
  width = w;
  height = h;
  return true;
}
}  // namespace

// The deployment options bring their own help lines, which are placed just before --help.
std::string UsageText() {
  return "usage: pairs [options]\n"
         "  --headless              run without a window or sound (fixed 60 Hz step)\n"
         "  --seed N                seed of the shared random generator\n"
         "  --frames N              run N frames, then exit\n"
         "  --scene NAME            open this scene directly (\"1 Home\", \"2 Game\", ...)\n"
         "  --content DIR           the content folder (default: content/ beside the program, or\n"
         "                          PREFIX/share/pairs/content for PREFIX/bin/pairs)\n"
         "  --log-level LEVEL       info, warning, error or none\n"
         "  --screenshot FILE       write a PNG of the presented frame ...\n"
         "  --screenshot-at SECONDS ... at this time (default 0)\n"
         "  --window-size WxH       open the window this size (screen points), e.g. 800x600\n"
         "  --autoplay              a built-in player plays through input\n"
         "  --players 1|2           the autoplayer's choice of players\n"
         "  --table 0|1|2           the autoplayer's choice of table size\n"
         "  --games N               games the autoplayer plays before it exits (default 1)\n" +
         Tovana::Network::DeploymentUsageText() + "  --help                  this text\n";
}

// Reads from left to right and stops at the first error, when o may already hold the options
// before it. An option given twice keeps its last value. The error returns use the comma operator:
// they set the message, then return false. The caller passes error in empty, because some branches
// test it to see whether a message is already there.
bool ParseOptions(const std::vector<std::string>& args, ProgramOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. It
    // is taken whatever it looks like: "--scene --headless" asks for a scene named "--headless".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "missing value after " + a;
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--seed") {
      // Two failures meet here. If the value is missing, value() has already set the message and
      // it is kept; if it is malformed, error is still empty and gets this text.
      if (!value(v) || !Number(v, o.seed))
        return error = error.empty() ? "--seed needs a whole number" : error, false;
      o.seedGiven = true;
    } else if (a == "--frames") {
      // Zero is allowed. A negative count is refused because RunDesktop reads one as a run without
      // a frame limit.
      if (!value(v) || !Number(v, o.frames) || o.frames < 0)
        return error = error.empty() ? "--frames needs a number of frames" : error, false;
    } else if (a == "--scene") {
      if (!value(o.scene)) return false;
      if (o.scene.empty()) return error = "--scene needs the name of a scene", false;
    } else if (a == "--content") {
      if (!value(o.contentDir)) return false;
      if (o.contentDir.empty()) return error = "--content needs a folder", false;
    } else if (a == "--log-level") {
      if (!value(o.logLevel)) return false;
    } else if (a == "--screenshot") {
      if (!value(o.screenshotFile)) return false;
      // An empty name has to be refused, since an empty screenshotFile means that no picture was
      // asked for.
      if (o.screenshotFile.empty()) return error = "--screenshot needs a file name", false;
    } else if (a == "--window-size") {
      if (!value(v)) return false;
      if (!WindowSize(v, o.windowWidth, o.windowHeight))
        return error = "--window-size takes WIDTHxHEIGHT, e.g. 800x600, each side 1 to " +
                       std::to_string(kMaxWindowSide),
               false;
    } else if (a == "--screenshot-at") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.screenshotAt = std::strtof(v.c_str(), &end);
      // strtof alone is too lenient. The end pointer catches text without a number and leftovers
      // as in "1.5s"; isfinite catches "nan", "inf" and values too large for a float.
      if (end == v.c_str() || *end != '\0' || !std::isfinite(o.screenshotAt) || o.screenshotAt < 0)
        return error = "--screenshot-at needs seconds", false;
    } else if (a == "--players") {
      // The autoplayer's 0 for a random choice cannot be typed; leaving the option out is the way
      // to get the default.
      if (!value(v) || !Number(v, o.players) || (o.players != 1 && o.players != 2))
        return error = error.empty() ? "--players takes 1 or 2" : error, false;
    } else if (a == "--table") {
      if (!value(v) || !Number(v, o.table) || o.table < 0 || o.table > 2)
        return error = error.empty() ? "--table takes 0, 1 or 2" : error, false;
    } else if (a == "--games") {
      if (!value(v) || !Number(v, o.games) || o.games < 1)
        return error = error.empty() ? "--games needs a positive number" : error, false;
    } else if (Tovana::Network::IsDeploymentOption(a)) {
      // The network code checks these values itself and is handed error for its message.
      if (!value(v) || !Tovana::Network::ApplyDeploymentOption(a, v, o.deployment, &error))
        return false;
    } else {
      error = "unknown option: " + a;
      return false;
    }
  }
  // Without a window nothing is presented, so a picture asked for would silently never come.
  if (o.headless && !o.screenshotFile.empty())
    return error = "--screenshot needs the window, not --headless", false;
  // Tested after the loop, so the order of the two options makes no difference. WindowSize accepts
  // no side below 1, so a positive width shows that a size was given.
  if (o.headless && o.windowWidth > 0)
    return error = "--window-size needs the window, not --headless", false;
  return true;
}
