// The integration host's start, its bridge to the web container, and the sound mute.
#include "integration/Vilmo.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "integration/Tracker.h"
#include "integration/data/Credentials.h"
#include "integration/events/IntegrativeContainerEvent.h"
#include "network/AppConfig.h"
#include "network/Deployment.h"
#include "network/RestAPI.h"

namespace Tovana {

namespace {

using Network::RestAPI;

// Starts the integration host in the home scene and carries calls between the game and the page
// around it. OnCreate claims the single instance, settles the settings, starts the REST client
// and, on the web build, fills the client's session from the page. The static settings and the
// instance are shared with the rest of the layer. Calls to the page first ask WebBuild, which
// decides between the real container and a trace.
constexpr int kHomeBuildIndex = 1;

engine::WebContainer& Container() { return engine::Engine::Current().services().webContainer(); }
// The engine is tested first because Container() goes through the current engine.
bool WebBuild() { return engine::Engine::HasCurrent() && Container().present(); }

// Folds only the letters A to Z of `text`, so `lowerWord` must already be in lower case: "True"
// matches "true", but nothing matches "True" as the second argument.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// Shared by the page's own report and by ShowContestForm outside the web build, so listeners get
// the same event with status OK in both.
void PublishContestFormClosed() {
  using Hub = Events::IntegrativeContainerEvent;
  Hub::InvokeEvent(Hub::Type::CONTEST_FORM_CLOSED, {Hub::Status::OK});
}

}  // namespace

// The text says whether to mute, so it is the reverse of the volume: "TRUE" gives 0 and "False"
// gives 1. Without a current engine nothing is set, yet *volume is written and the result is true.
// `volume` must not be null.
bool ApplySoundMute(std::string_view value, float* volume) {
  float v = 0;
  if (EqualsIgnoringCase(value, "true")) {
    v = 0;
  } else if (EqualsIgnoringCase(value, "false")) {
    v = 1;
  } else {
    return false;
  }
  if (engine::Engine::HasCurrent()) engine::Engine::Current().services().volume().Set(v);
  *volume = v;
  return true;
}

void Vilmo::OnCreate() {
  if (engine::World::Current().scenes().activeScene().buildIndex != kHomeBuildIndex) return;
  // On every arrival, before the singleton test: a copy that goes sends it too.
  Tracker::Track(Tracker::Action::HOME_OPEN);
  if (!DetectSingleton()) return;
  // The deployment changes the scene fields, so it has to come before they are copied into the
  // static settings, and those before InitRestAPI, which reads networkServices_.
  ApplyDeployment();
  platform_ = platformEditor;
  networkServices_ = networkServicesEditor;
  InitRestAPI();
  InitWebGL();
}

// True only for the object that becomes the host here. A later copy, such as the one a reload of
// the home scene brings, destroys its own scene object and gets false, so the existing host's
// settings and session are not set up again.
bool Vilmo::DetectSingleton() {
  if (!instance) {
    instance = this;
    engine::World::Current().KeepAcrossLoads(object());
    return true;
  }
  if (instance.get() != this) engine::World::Current().Destroy(object());
  return false;
}

// Options the deployment leaves out keep the values of the scene. Without a REST client on this
// object the function ends before the host check.
void Vilmo::ApplyDeployment() {
  const Network::Deployment& d = Network::Deployment::Current();
  if (d.platform) platformEditor = *d.platform;
  if (d.networkServices) networkServicesEditor = *d.networkServices;
  RestAPI* client = GetComponent<RestAPI>();
  if (!client) return;
  if (d.server) client->serverMobileEditor = *d.server;
  if (d.uuid) client->uuidEditor = *d.uuid;
  // Requests to no host would each fail; the services stay off instead, and say why once. A
  // deployment without hosts is an offline one, not a fault.
  if (networkServicesEditor == NetworkServicesStatus::ENABLED &&
      platformEditor == TargetPlatform::MOBILE) {
    const bool test = client->serverMobileEditor == RestAPI::TargetServer::TEST;
    // Only the host of the chosen server group counts: with TEST selected, an empty testHost turns
    // the services off even if productionHost is set.
    if ((test ? d.testHost : d.productionHost).empty()) {
      engine::Log::Info(engine::Format(
          "No {0} service host is set (deployment file, PAIRS_PORTAL_URL or --{0}-host): network "
          "services are disabled.",
          test ? "test" : "production"));
      networkServicesEditor = NetworkServicesStatus::DISABLED;
    }
  }
}

void Vilmo::InitRestAPI() {
  restApi = GetComponent<RestAPI>();
  RestAPI* client = restApi.get();
  if (!client) return;
  // The status tested is the final one, after a missing host may have turned the services off. A
  // client that is not started is disabled as a component.
  if (networkServices_ == NetworkServicesStatus::ENABLED) {
    client->Init();
  } else {
    client->SetEnabled(false);
  }
}

// Token and server group are taken before the configuration is parsed, so they stay set even when
// the configuration is unreadable and the function returns early.
void Vilmo::InitWebGL() {
  if (!WebBuild()) return;
  RestAPI::SetToken(GetToken());
  const std::string server = GetTargetServer();
  // Compared exactly, letter case included; any other answer leaves the client's server group as
  // it was.
  if (server == "TEST") {
    RestAPI::SetServerWebGL(RestAPI::TargetServer::TEST);
  } else if (server == "PRODUCTION") {
    RestAPI::SetServerWebGL(RestAPI::TargetServer::PRODUCTION);
  }
  Network::AppConfig_GetAppConfig::ResponseData config;
  std::string error;
  if (!Network::AppConfig_GetAppConfig::ResponseConfig(GetAppConfig(), config, &error)) {
    // Nothing of it is taken: the session stays as it was.
    engine::Log::Warning(engine::Format(
        "The web container's configuration cannot be read ({0}); its session is not taken.",
        error));
    return;
  }
  // A missing player.logged counts as false without a warning; only a value that is present but
  // unreadable gives no value and is warned about.
  const std::optional<bool> logged =
      config.player.logged ? Network::AppConfig_GetAppConfig::TruthOf(*config.player.logged)
                           : std::optional<bool>(false);
  if (!logged) {
    engine::Log::Warning(
        "The web container's configuration says neither \"true\" nor \"false\" in "
        "player.logged; the player counts as signed out.");
  }
  RestAPI::SetUserLogged(logged.value_or(false));
  // The page supplies only a nickname, so the password stays empty; the session rests on the token
  // and the ticket.
  RestAPI::SetCredentials(Network::Data::Credentials{config.player.nick.value_or(""), ""});
  RestAPI::SetSessionTicket(config.flashvars.sessionTicket);
}

void Vilmo::SoundMute(std::string value) {
  float volume = 0;
  if (!ApplySoundMute(value, &volume)) return;
  Trace(engine::Format("Integrative Container -> Velt: SoundMute( {0} )", volume));
}

void Vilmo::ContestFormClosed() {
  Trace("Integrative Container -> Velt: ContestFormClosed()");
  PublishContestFormClosed();
}

// On the web build this returns without publishing; the event follows when the page calls
// ContestFormClosed.
void Vilmo::ShowContestForm(std::int32_t score) {
  if (WebBuild()) {
    Container().CallPage("ShowContestForm", std::to_string(score));
    return;
  }
  Trace(engine::Format("Velt -> Integrative Container: ShowContestForm( {0} )", score));
  PublishContestFormClosed();
}

std::string Vilmo::GetToken() {
  if (WebBuild()) return Container().CallPage("GetToken", "");
  Trace("Velt -> Integrative Container -> Velt: GetToken()");
  return {};
}

std::string Vilmo::GetTargetServer() {
  if (WebBuild()) return Container().CallPage("GetTargetServer", "");
  Trace("Velt -> Integrative Container -> Velt: GetTargetServer()");
  return {};
}

std::string Vilmo::GetAppConfig() {
  if (WebBuild()) return Container().CallPage("GetAppConfig", "");
  Trace("Velt -> Integrative Container -> Velt: GetAppConfig()");
  return {};
}

void Vilmo::Trace(std::string_view message) {
  if (verbose) engine::Log::Info(message);
}

// Clears only the static state, leaving `verbose` and the scene objects alone.
void Vilmo::ResetForTests() {
  instance = nullptr;
  restApi = nullptr;
  platform_ = TargetPlatform::WEBGL;
  networkServices_ = NetworkServicesStatus::DISABLED;
}

// The two Op names are what the page calls, so they must stay as they are even if the methods are
// renamed.
void Vilmo::Reflect(engine::TypeBuilder<Vilmo>& t) {
  t.Field("platformEditor", &Vilmo::platformEditor)
      .Field("networkServicesEditor", &Vilmo::networkServicesEditor)
      .Field("gameVersion", &Vilmo::gameVersion)
      .Op("SoundMute", &Vilmo::SoundMute)
      .Op("ContestFormClosed", &Vilmo::ContestFormClosed)
      .Order(kExecutionOrder);
}

}  // namespace Tovana
