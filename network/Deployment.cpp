// The deployment file's reader, the host check, the command-line options and the composition of
// the deployment of a run.
#include "network/Deployment.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/core/File.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"

namespace Tovana::Network {

namespace {

// Holds the one deployment behind Current and Install. It is made on the first call, so Current
// works before Install too and then shows the members' default values.
Deployment& Installed() {
  static Deployment d;
  return d;
}

// Returns false so that a caller can give the reason and leave in one statement. With a null error
// the reason is dropped.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A DNS name: labels of letters, digits and inner hyphens, at most 63 bytes each, 253 in all.
bool IsDnsName(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  std::size_t start = 0;
  // The bound includes s.size() so that a dot at the end yields one more, empty label: for "a."
  // the second round starts at 2 and is refused. After the last label start is s.size() + 1, which
  // ends the loop.
  while (start <= s.size()) {
    std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) dot = s.size();
    const std::string_view label = s.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || !IsAlnum(label.front()) || !IsAlnum(label.back())) {
      return false;
    }
    for (char c : label) {
      if (!IsAlnum(c) && c != '-') return false;
    }
    start = dot + 1;
  }
  return true;
}

bool IsIpv6(std::string_view s) {
  if (s.size() < 2 || s.size() > 45) return false;
  for (char c : s) {
    const bool hex = IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != ':' && c != '.') return false;
  }
  return s.find(':') != std::string_view::npos;
}

// Five characters at most keep the number within an int. Comparing p with the end refuses trailing
// text such as "443x"; "-1" is read as a number and fails the range.
bool IsPort(std::string_view s) {
  int port = 0;
  if (s.empty() || s.size() > 5) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
  return ec == std::errc() && p == s.data() + s.size() && port >= 1 && port <= 65535;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// An absolute address of one of the schemes, naming a valid host, with no space or control
// character.
bool IsAddress(std::string_view url, bool httpToo) {
  std::string_view rest;
  if (StartsWith(url, "https://")) {
    rest = url.substr(8);
  } else if (httpToo && StartsWith(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  const std::size_t end = rest.find_first_of("/?#");
  return IsServiceHost(rest.substr(0, end));
}

// Takes whole numbers only; 5.0 is refused because the JSON library holds it as a floating-point
// value. `high` must not be negative, since it is also compared as an unsigned number.
template <class T>
bool ReadInt(const nlohmann::json& v, T low, T high, T& out) {
  if (!v.is_number_integer()) return false;
  // Compared as unsigned before any narrowing; read as a signed number, a value beyond the 64-bit
  // signed range would turn negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(high)) return false;
    // `out` is written before the lower bound is tested, so 0 for a time-out returns false with
    // `out` changed. ParseDeployment can bear this because it reads into a copy that it drops on
    // failure.
    out = static_cast<T>(u);
    return out >= low;
  }
  const auto i = v.get<std::int64_t>();
  if (i < low || i > high) return false;
  out = static_cast<T>(i);
  return true;
}

}  // namespace

const Deployment& Deployment::Current() { return Installed(); }

// Assigns into the same object, so references taken from Current stay valid and show the new
// values.
void Deployment::Install(Deployment deployment) { Installed() = std::move(deployment); }

bool IsServiceHost(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  // The brackets keep the address's colons apart from the port's: in "[::1]:443" close is 4, the
  // address is "::1" and ":443" remains.
  if (StartsWith(host, "[")) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || !IsIpv6(host.substr(1, close - 1))) return false;
    const std::string_view after = host.substr(close + 1);
    if (after.empty()) return true;
    return after.front() == ':' && IsPort(after.substr(1));
  }
  // Splits at the last colon. A bare "::1" gives the name ":" and fails as a DNS name, so IPv6
  // needs its brackets; an IPv4 address passes as labels of digits. "host:" fails for its empty
  // port.
  if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    if (!IsPort(port)) return false;
  }
  return IsDnsName(name);
}

bool ParseDeployment(std::string_view text, std::string_view fileName, Deployment& out,
                     std::string* error) {
  const std::string file(fileName);
  nlohmann::json j;
  std::string why;
  if (!engine::ParseJson(text, j, &why)) return Fail(error, file + ": " + why);
  if (!j.is_object()) return Fail(error, file + ": the deployment must be a JSON object");
  // Work goes on in a copy of `out`, so members the file lacks keep their values and an error in a
  // later member leaves `out` unchanged.
  Deployment d = out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    auto wrong = [&](const char* what) {
      return Fail(error, file + ": \"" + key + "\" must be " + what);
    };
    // An empty text skips the check and is stored, so a file can clear a value. `valid` is a plain
    // function pointer, which only functions and lambdas without captures fit.
    auto text = [&](std::string& field, bool (*valid)(std::string_view), const char* what) {
      if (!v.is_string()) return wrong(what);
      const std::string s = v.get<std::string>();
      if (!s.empty() && !valid(s)) return wrong(what);
      field = s;
      return true;
    };
    bool ok = true;
    if (key == "productionHost") {
      ok = text(d.productionHost, IsServiceHost, "a text HOST or HOST:PORT");
    } else if (key == "testHost") {
      ok = text(d.testHost, IsServiceHost, "a text HOST or HOST:PORT");
    } else if (key == "metricSigningConstant") {
      // wrong() returns false, so the right side of || both sets the reason and makes the result
      // false.
      ok = ReadInt<std::int32_t>(v, INT32_MIN, INT32_MAX, d.metricSigningConstant) ||
           wrong("a whole number of 32 bits");
    } else if (key == "caFile") {
      ok = v.is_string() ? (d.caFile = v.get<std::string>(), true) : wrong("a text (a file)");
    } else if (key == "connectTimeoutMs") {
      ok = ReadInt<std::int32_t>(v, 1, 600000, d.connectTimeoutMs) ||
           wrong("a whole number of milliseconds from 1 to 600000");
    } else if (key == "stallTimeoutMs") {
      ok = ReadInt<std::int32_t>(v, 1, 3600000, d.stallTimeoutMs) ||
           wrong("a whole number of milliseconds from 1 to 3600000");
    } else if (key == "analyticsCollector") {
      ok = text(
          d.analyticsCollector, [](std::string_view s) { return IsAddress(s, false); },
          "a text, an https address");
    } else if (key == "registrationUrl") {
      ok = text(
          d.registrationUrl, [](std::string_view s) { return IsAddress(s, true); },
          "a text, an http or https address");
    } else {
      return Fail(error, file + ": unknown key \"" + key + "\"");
    }
    if (!ok) return false;
  }
  out = std::move(d);
  return true;
}

namespace {

struct OptionInfo {
  std::string_view name;
  std::string_view usage;
};
// Read by IsDeploymentOption and DeploymentUsageText. ApplyDeploymentOption compares the names
// itself, so a new option needs an entry here and a branch there.
constexpr OptionInfo kOptions[] = {
    {"--deployment", "  --deployment FILE       the deployment file (default: the content's)\n"},
    {"--platform", "  --platform mobile|webgl the form of service address (the host's setting)\n"},
    {"--server", "  --server production|test the target server of the mobile platform\n"},
    {"--production-host", "  --production-host HOST[:PORT]  the production service host\n"},
    {"--test-host", "  --test-host HOST[:PORT] the test service host\n"},
    {"--ca-file", "  --ca-file FILE          a CA (PEM) trusted besides the system's\n"},
    {"--uuid", "  --uuid UUID             the application's UUID\n"},
    {"--network", "  --network on|off        whether network services run\n"},
};

}  // namespace

bool IsDeploymentOption(std::string_view option) {
  for (const OptionInfo& o : kOptions) {
    if (o.name == option) return true;
  }
  return false;
}

std::string DeploymentUsageText() {
  std::string out;
  for (const OptionInfo& o : kOptions) out += o.usage;
  return out;
}

bool ApplyDeploymentOption(std::string_view option, std::string_view value, DeploymentOptions& o,
                           std::string* error) {
  const std::string v(value);
  auto bad = [&](const char* what) { return Fail(error, std::string(option) + " takes " + what); };
  if (option == "--deployment") {
    if (v.empty()) return bad("a file");
    o.file = v;
  } else if (option == "--platform") {
    if (v == "mobile") {
      o.platform = Vilmo::TargetPlatform::MOBILE;
    } else if (v == "webgl") {
      o.platform = Vilmo::TargetPlatform::WEBGL;
    } else {
      return bad("mobile or webgl");
    }
  } else if (option == "--server") {
    if (v == "production") {
      o.server = RestAPI::TargetServer::PRODUCTION;
    } else if (v == "test") {
      o.server = RestAPI::TargetServer::TEST;
    } else {
      return bad("production or test");
    }
  } else if (option == "--production-host" || option == "--test-host") {
    if (!IsServiceHost(v)) return bad("HOST or HOST:PORT");
    (option == "--test-host" ? o.testHost : o.productionHost) = v;
  } else if (option == "--ca-file") {
    if (v.empty()) return bad("a file");
    o.caFile = v;
  } else if (option == "--uuid") {
    o.uuid = v;
  } else if (option == "--network") {
    if (v == "on") {
      o.networkServices = Vilmo::NetworkServicesStatus::ENABLED;
    } else if (v == "off") {
      o.networkServices = Vilmo::NetworkServicesStatus::DISABLED;
    } else {
      return bad("on or off");
    }
  } else {
    // An unknown option leaves *error untouched, whereas a value that does not fit has set it
    // through bad().
    return false;
  }
  return true;
}

bool ApplyLocalPortal(std::string_view url, std::string_view caFile, Deployment& d,
                      std::string* error) {
  // Without a portal address a CA file is still taken over, and the hosts stay as they are.
  if (url.empty()) {
    if (!caFile.empty()) d.caFile = std::string(caFile);
    return true;
  }
  if (!StartsWith(url, "https://") || !IsServiceHost(url.substr(8))) {
    return Fail(error, "PAIRS_PORTAL_URL is not https://HOST:PORT: " + std::string(url));
  }
  d.productionHost = d.testHost = std::string(url.substr(8));
  d.registrationUrl = std::string(url) + "/register";
  if (!caFile.empty()) d.caFile = std::string(caFile);
  return true;
}

Deployment ComposeDeployment(const std::string& contentDir, const DeploymentOptions& o,
                             std::string_view portalUrl, std::string_view portalCa) {
  Deployment d;
  const std::string file = o.file.empty() ? contentDir + "/config/deployment.json" : o.file;
  std::string text, error;
  bool ok = engine::ReadFileText(file, text, &error, engine::kMaxSettingsFileBytes);
  // Only a reading error gets the file name here; ParseDeployment puts it into its own reasons.
  if (!ok) error = file + ": " + error;
  // Each step runs only if the ones before it succeeded, so `error` keeps the first reason.
  ok = ok && ParseDeployment(text, file, d, &error);
  ok = ok && ApplyLocalPortal(portalUrl, portalCa, d, &error);
  if (o.productionHost) d.productionHost = *o.productionHost;
  if (o.testHost) d.testHost = *o.testHost;
  if (o.caFile) d.caFile = *o.caFile;
  // Assigned without a test, unlike the hosts above: the file has no members for these four, so an
  // option not given just stays empty.
  d.platform = o.platform;
  d.server = o.server;
  d.uuid = o.uuid;
  d.networkServices = o.networkServices;
  // Comes after the options, so "--network on" can't switch the services back on for an unusable
  // deployment.
  if (!ok) {
    engine::Log::Error(engine::Format(
        "The deployment is not usable ({0}); network services are disabled.", error));
    d.networkServices = Vilmo::NetworkServicesStatus::DISABLED;
  }
  return d;
}

}  // namespace Tovana::Network
