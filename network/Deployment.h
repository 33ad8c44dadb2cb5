// The values that belong to a deployment of the game rather than to its scenes: the service
// hosts, the metric signing constant, the HTTP client's trust and time-outs, the analytics
// collector and the registration page. They come from one deployment file shipped with the
// content ("config/deployment.json"), which a file named on the command line replaces; the local
// portal's environment and single command-line options override it, and the options also
// override the host's scene fields (platform, target server, UUID, network services).
//
// The deployment file is one JSON object with exactly these members, each optional:
//   "productionHost" "testHost"   text, HOST or HOST:PORT ("" for none)
//   "metricSigningConstant"       whole number (32-bit)
//   "caFile"                      text, a PEM file trusted besides the system's CAs ("" none)
//   "connectTimeoutMs"            whole number, 1 to 600000
//   "stallTimeoutMs"              whole number, 1 to 3600000: no byte moving for that long
//   "analyticsCollector"          text, an https address that takes batches of events ("" none)
//   "registrationUrl"             text, an http or https address ("" none)
// An unknown member or one of the wrong type is an error naming the file and the member; the
// program then runs with network services disabled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "integration/Vilmo.h"
#include "network/RestAPI.h"

namespace Tovana::Network {

struct Deployment {
  std::string productionHost;
  std::string testHost;
  std::int32_t metricSigningConstant = 0;
  std::string caFile;
  std::int32_t connectTimeoutMs = 10000;
  std::int32_t stallTimeoutMs = 30000;
  std::string analyticsCollector;
  std::string registrationUrl;

  // The host's scene fields as the command line sets them; none: as the scene has them.
  std::optional<Vilmo::TargetPlatform> platform;
  std::optional<RestAPI::TargetServer> server;
  std::optional<std::string> uuid;
  std::optional<Vilmo::NetworkServicesStatus> networkServices;

  // The deployment in force (set by the program before the first scene).
  static const Deployment& Current();
  static void Install(Deployment deployment);
};

// What the command line gives; applied over the file in this order.
struct DeploymentOptions {
  std::string file;  // "" for config/deployment.json in the content folder
  std::optional<std::string> productionHost;
  std::optional<std::string> testHost;
  std::optional<std::string> caFile;
  std::optional<Vilmo::TargetPlatform> platform;
  std::optional<RestAPI::TargetServer> server;
  std::optional<std::string> uuid;
  std::optional<Vilmo::NetworkServicesStatus> networkServices;
};

// Reads the deployment file's text into `out` (members it lacks keep their values). False with
// the reason, naming `fileName` and the member, when it is not such a file.
bool ParseDeployment(std::string_view text, std::string_view fileName, Deployment& out,
                     std::string* error);

// Whether the text is HOST or HOST:PORT: a DNS name, an IPv4 address or a bracketed IPv6
// address, and a port from 1 to 65535. Nothing else may reach the address (no user, path,
// query or space).
bool IsServiceHost(std::string_view host);

// One option of the command line: true when it is one of the deployment options (then `value`
// was used, and *error says what is wrong with it when it does not fit), false when it is not.
// Options: --deployment FILE, --platform mobile|webgl, --server production|test,
// --production-host HOST[:PORT], --test-host HOST[:PORT], --ca-file FILE, --uuid UUID,
// --network on|off.
bool IsDeploymentOption(std::string_view option);
bool ApplyDeploymentOption(std::string_view option, std::string_view value, DeploymentOptions& o,
                           std::string* error);
// The options' lines for --help.
std::string DeploymentUsageText();

// The local portal as ./play announces it: PAIRS_PORTAL_URL ("https://HOST:PORT") and
// PAIRS_PORTAL_CA. Both hosts become the portal's, its CA is trusted, and its registration page
// is the one to open. "" for a variable that is not set. False with the reason for an address of
// another form (nothing is changed then).
bool ApplyLocalPortal(std::string_view url, std::string_view caFile, Deployment& d,
                      std::string* error);

// The deployment of this run: the file (the one named, or config/deployment.json of the content
// folder), then the local portal's variables, then the options. When the file cannot be read
// or is not a deployment file, or the portal's address or an option's host is not valid, the
// problem is logged as an error and network services are switched off.
Deployment ComposeDeployment(const std::string& contentDir, const DeploymentOptions& options,
                             std::string_view portalUrl, std::string_view portalCa);

}  // namespace Tovana::Network
