// The REST client's set-up, its shared state and the service addresses.
#include "network/RestAPI.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "integration/Vilmo.h"
#include "integration/events/RestAPIEvent.h"
#include "integration/tools/Validator.h"
#include "network/AppConfig.h"
#include "network/AppState.h"
#include "network/Deployment.h"
#include "network/Metric.h"
#include "network/Ranking.h"
#include "network/ServerStatus.h"
#include "network/Token.h"

namespace Tovana::Network {

namespace {

// Sets up the REST client and answers static questions about it from two places. The token, UUID
// and user name live in the component that Vilmo::restApi refers to, while the target servers,
// credentials and service references are static. Init must therefore register the component before
// the static accessors can reach its fields. Service addresses are built on request from the
// platform, the target server and the deployment.
constexpr std::string_view kPath = "/rest/{0}/amfJson";

}  // namespace

void RestAPI::Init() {
  Vilmo::restApi = this;
  // Must come before Url() is called below, which reads the static copy and not the editor field.
  serverMobile_ = serverMobileEditor;
  using Status = Events::RestAPIEvent::Status;
  Status outcome = Status::OK;
  if (Tools::Validator::IsUuid(uuidEditor)) {
    AddServices();
  } else {
    engine::Log::Warning("UUID is not valid!");
    outcome = Status::ERROR;
  }
  engine::Log::Info(engine::Format("REST client set up at {0}: INIT {1}.", Url(),
                                   outcome == Status::OK ? "OK" : "ERROR"));
  // Published last, so that on OK the listeners already find the service references set.
  Events::RestAPIEvent::InvokeEvent(Events::RestAPIEvent::Type::INIT, {outcome});
}

// Each call attaches a further set of components and moves the static references to it, so it
// should run once per client. Metric reads its signing constant while it is constructed here, so
// the deployment must be chosen by then.
void RestAPI::AddServices() {
  engine::SceneObject* o = object();
  tokenService = o->AddComponent<Network::Token>();
  appConfigService = o->AddComponent<Network::AppConfig>();
  serverStatusService = o->AddComponent<Network::ServerStatus>();
  appStateService = o->AddComponent<Network::AppState>();
  rankingService = o->AddComponent<Network::Ranking>();
  metricService = o->AddComponent<Network::Metric>();
}

std::string RestAPI::Uuid() {
  RestAPI* client = Vilmo::restApi.get();
  return client ? client->uuidEditor : std::string();
}

std::string RestAPI::Token() {
  RestAPI* client = Vilmo::restApi.get();
  return client ? client->tokenEditor : std::string();
}

void RestAPI::SetToken(std::string token) {
  // Without a registered client the token is dropped, and Token() goes on returning "".
  if (RestAPI* client = Vilmo::restApi.get()) client->tokenEditor = std::move(token);
}

void RestAPI::SetCredentials(Data::Credentials credentials) {
  // The name is copied before the move below empties `credentials`. The static copy is stored even
  // when no client is registered.
  if (RestAPI* client = Vilmo::restApi.get()) client->userEditor = credentials.user;
  credentials_ = std::move(credentials);
}

std::string RestAPI::Url() {
  const Deployment& d = Deployment::Current();
  std::string_view scheme;
  TargetServer server;
  switch (Vilmo::Platform()) {
    case Vilmo::TargetPlatform::MOBILE:
      scheme = "https://";
      server = serverMobile_;
      break;
    case Vilmo::TargetPlatform::WEBGL:
      // The page that hosts the program supplies the scheme.
      scheme = "//";
      server = serverWebGL_;
      break;
    default:
      return {};
  }
  switch (server) {
    case TargetServer::PRODUCTION:
      return std::string(scheme) + d.productionHost + std::string(kPath);
    case TargetServer::TEST:
      return std::string(scheme) + d.testHost + std::string(kPath);
  }
  // Reached only when `server` holds a value outside the enumeration, for instance one cast from
  // an integer.
  return {};
}

std::string RestAPI::ServiceUrl(std::string_view pathName) {
  std::string url = Url();
  if (const std::size_t at = url.find("{0}"); at != std::string::npos) {
    url.replace(at, 3, pathName);
  }
  return url;
}

// Clears the static state only: Vilmo::restApi, the client's own fields and the components already
// attached are not touched here.
void RestAPI::ResetForTests() {
  serverMobile_ = TargetServer::PRODUCTION;
  serverWebGL_ = TargetServer::PRODUCTION;
  userLogged_ = false;
  credentials_ = {};
  sessionTicket_ = 0;
  tokenService = nullptr;
  appConfigService = nullptr;
  serverStatusService = nullptr;
  appStateService = nullptr;
  rankingService = nullptr;
  metricService = nullptr;
}

void RestAPI::Reflect(engine::TypeBuilder<RestAPI>& t) {
  t.Field("serverMobileEditor", &RestAPI::serverMobileEditor)
      .Field("uuidEditor", &RestAPI::uuidEditor)
      .Field("tokenEditor", &RestAPI::tokenEditor)
      .Field("userEditor", &RestAPI::userEditor);
}

}  // namespace Tovana::Network
