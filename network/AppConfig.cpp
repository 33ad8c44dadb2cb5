// The application configuration service's request and decision, and the container's
// configuration reader.
#include "network/AppConfig.h"

#include "engine/core/JsonRead.h"
#include "integration/events/AppConfigEvents.h"
#include "network/RestAPI.h"

namespace Tovana::Network {

namespace E = Events;

// A token goes out in a request, and the answer's nested records are read into ResponseData, from
// which GetAppConfigOp fills the hub's payload. ResponseConfig uses the same field reading for a
// configuration that arrives as bare JSON rather than as a service answer. The session ticket is
// the one value also stored outside the payload, in RestAPI, as soon as an answer passes the
// default decision.
OrderedJson AppConfig_GetAppConfig::RequestData::ToJson() const {
  return OrderedJson{{"token", token}};
}

void AppConfig_GetAppConfig::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
  FieldReader container = f.Record("integrativeContainer");
  d.integrativeContainer.urnServiceUrl = container.Text("urnServiceUrl");
  FieldReader flashvars = f.Record("flashvars");
  d.flashvars.token = flashvars.Text("token");
  d.flashvars.sessionTicket = flashvars.Int32("sessionTicket");
  d.velt.appUrnPath = f.Record("velt").Text("appUrnPath");
  FieldReader application = f.Record("application");
  d.application.name = application.Text("name");
  d.application.version = application.Text("version");
  d.application.saveStateEnabled = application.Bool("saveStateEnabled");
  d.application.saveScoreEnabled = application.Bool("saveScoreEnabled");
  d.application.saveStateMaxSlots = application.Int32("saveStateMaxSlots");
  FieldReader player = f.Record("player");
  d.player.nick = player.Text("nick");
  d.player.gender = player.Text("gender");
  // Read as text although it is a truth value; GetAppConfigOp converts it with TruthOf, so a bad
  // word is noticed there and not while reading.
  d.player.logged = player.Text("logged");
  d.player.id = player.Int32("id");
}

std::string AppConfig_GetAppConfig::Request(std::string token) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token)}));
}

bool AppConfig_GetAppConfig::Response(std::string_view text, ServerResponse& out,
                                      std::string* error) {
  return ReadResponse(text, out, error);
}

bool AppConfig_GetAppConfig::ResponseConfig(std::string_view config, ResponseData& out,
                                            std::string* error) {
  nlohmann::json record;
  std::string why;
  // Valid JSON that is not an object, such as [1], leaves why empty, and that is how the two
  // messages below are told apart.
  if (!engine::ParseJson(config, record, &why) || !record.is_object()) {
    if (error) *error = why.empty() ? "it is not a JSON object" : "it is no JSON: " + why;
    return false;
  }
  // The reader is given the address of record, so record has to stay in scope while the fields are
  // read.
  FieldReader fields(&record, "config");
  // Reading goes into a local first, so out keeps its old contents when a field turns out to be
  // unusable.
  ResponseData data;
  ResponseData::Read(fields, data);
  if (!fields.ok()) {
    if (error) *error = fields.problem();
    return false;
  }
  out = std::move(data);
  return true;
}

// Outer white space and ASCII letter case are ignored: " True\n" gives true and "FALSE" gives
// false. Anything else, including "1" and an empty text, gives no value, which callers must keep
// apart from false.
std::optional<bool> AppConfig_GetAppConfig::TruthOf(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  auto equalsIgnoringCase = [text](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = text[i];
      // Only the text is lowered, so the words passed in must already be in lower case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equalsIgnoringCase("true")) return true;
  if (equalsIgnoringCase("false")) return false;
  return std::nullopt;
}

namespace {

struct GetAppConfigOp {
  using Message = AppConfig_GetAppConfig;
  using Hub = E::AppConfig_GetAppConfigEvent;
  static constexpr Hub::Type kType = Hub::Type::GET_APP_CONFIG;
  // Returns false only for a logged text that is neither truth word, with error set. An answer for
  // which DefaultDecision returns false still returns true here, with none of the configuration
  // values below copied and the session ticket left alone.
  bool Decide(const Message::ResponseData& d, std::string_view answerText, Hub::Response& p,
              std::string* error) {
    if (!DefaultDecision(d, p)) return true;
    // Taken over first: it stays in force even when the player's record proves unusable below.
    RestAPI::SetSessionTicket(d.flashvars.sessionTicket);
    p.config = std::string(answerText);
    p.urnServiceUrl = d.integrativeContainer.urnServiceUrl;
    p.appUrnPath = d.velt.appUrnPath;
    p.token = d.flashvars.token;
    p.sessionTicket = d.flashvars.sessionTicket;
    p.applicationName = d.application.name;
    p.applicationVersion = d.application.version;
    p.saveStateEnabled = d.application.saveStateEnabled;
    p.saveScoreEnabled = d.application.saveScoreEnabled;
    p.saveStateMaxSlots = d.application.saveStateMaxSlots;
    // A missing nick or gender becomes an empty string, so after this point both optionals hold a
    // value, unlike the texts copied above, which may stay absent.
    p.playerName = d.player.nick.value_or("");
    p.playerGender = d.player.gender.value_or("");
    p.playerLogged = false;
    // A missing logged field means not logged in and is no error; only a present but unreadable
    // one fails.
    if (d.player.logged) {
      const std::optional<bool> logged = Message::TruthOf(*d.player.logged);
      if (!logged) {
        *error = "bodies[0].data[0].player.logged is neither \"true\" nor \"false\"";
        return false;
      }
      p.playerLogged = *logged;
    }
    p.playerId = d.player.id;
    return true;
  }
  void TransportFailed() {}
};

}  // namespace

void AppConfig::GetAppConfig(std::string token) {
  // When Guard returns false the call ends here: no request is built and nothing is sent.
  if (!Guard("GetAppConfig error, network services disabled!")) return;
  Send(Address(appConfig), AppConfig_GetAppConfig::Request(std::move(token)), GetAppConfigOp{});
}

}  // namespace Tovana::Network
