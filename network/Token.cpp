// The token service's requests and decisions.
#include "network/Token.h"

#include "engine/core/Log.h"
#include "integration/events/TokenEvents.h"
#include "network/RestAPI.h"

namespace Tovana::Network {

namespace E = Events;

// ---- Message classes ----

OrderedJson Token_CreateToken::RequestData::ToJson() const {
  // Request fills in only the UUID, so the three flags are sent with their default, false.
  return OrderedJson{{"appUuid", appUuid},
                     {"posterEnabled", posterEnabled},
                     {"closeButtonEnabled", closeButtonEnabled},
                     {"controllerEnabled", controllerEnabled}};
}
void Token_CreateToken::ResponseData::Read(FieldReader& f, ResponseData& d) {
  // Both values sit one level down, inside the "flashvars" record, unlike the flat records of the
  // other token operations.
  FieldReader flashvars = f.Record("flashvars");
  d.flashvars.token = flashvars.Text("token");
  d.flashvars.sessionCreated = flashvars.Text("sessionCreated");
}
std::string Token_CreateToken::Request(std::string uuid) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(uuid)}));
}
// Cycle calls this before Decide. On false the text in `error` is logged and Decide does not run.
bool Token_CreateToken::Response(std::string_view text, ServerResponse& out, std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson Token_GetStatus::RequestData::ToJson() const { return OrderedJson{{"token", token}}; }
void Token_GetStatus::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.tokenStatus = f.Text("tokenStatus");
}
std::string Token_GetStatus::Request(std::string token) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token)}));
}
bool Token_GetStatus::Response(std::string_view text, ServerResponse& out, std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson Token_KillToken::RequestData::ToJson() const { return OrderedJson{{"token", token}}; }
void Token_KillToken::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.tokenStatus = f.Text("tokenStatus");
}
std::string Token_KillToken::Request(std::string token) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token)}));
}
bool Token_KillToken::Response(std::string_view text, ServerResponse& out, std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson Token_Login::RequestData::ToJson() const {
  return OrderedJson{{"token", token}, {"login", login}, {"password", password}};
}
void Token_Login::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
}
std::string Token_Login::Request(const Data::Credentials& credentials, std::string token) {
  // The values follow the declaration order of RequestData: token, login, password. All three are
  // strings, so a swapped pair would still compile and send the wrong fields.
  return WriteRequest(MakeRequest(
      kTargetURI, RequestData{std::move(token), credentials.user, credentials.password}));
}
bool Token_Login::Response(std::string_view text, ServerResponse& out, std::string* error) {
  return ReadResponse(text, out, error);
}

// ---- Decisions ----

namespace {

// Decided on the token alone: no status text is read.
struct CreateTokenOp {
  using Message = Token_CreateToken;
  using Hub = E::Token_CreateTokenEvent;
  static constexpr Hub::Type kType = Hub::Type::CREATE_TOKEN;
  // A missing token is a valid answer here, published as ERROR. Returning false instead would make
  // Cycle log it and leave listeners without an outcome.
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    if (d.flashvars.token) {
      // The token itself is a credential of the session: it is not logged.
      engine::Log::Info("A new token was created.");
      // Stored before Decide returns, and Cycle publishes only after that, so a listener that
      // reads the shared token finds the new one.
      RestAPI::SetToken(*d.flashvars.token);
      p.eventStatus = Hub::Status::OK;
      p.status = "";
      p.token = d.flashvars.token;
      p.sessionCreated = d.flashvars.sessionCreated;
    } else {
      // A refusal also drops the token held from an earlier call.
      RestAPI::SetToken("");
      p.eventStatus = Hub::Status::ERROR;
      p.status = "Application with given UUID not found!";
    }
    return true;
  }
  // A network or HTTP error leaves the shared token alone, while a refused request clears it.
  void TransportFailed() {}
};

// Only the exact text "dead" counts as a failure; every other answer is published as OK.
struct GetStatusOp {
  using Message = Token_GetStatus;
  using Hub = E::Token_GetStatusEvent;
  static constexpr Hub::Type kType = Hub::Type::GET_STATUS;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // An empty optional never equals a text, so an answer without tokenStatus counts as alive and
    // is published with an empty status.
    const bool dead = d.tokenStatus == "dead";
    if (dead) RestAPI::SetToken("");
    p.eventStatus = dead ? Hub::Status::ERROR : Hub::Status::OK;
    p.status = d.tokenStatus.value_or("");
    return true;
  }
  void TransportFailed() {}
};

// Reads the same field as GetStatusOp, but the failing word is "noaction".
struct KillTokenOp {
  using Message = Token_KillToken;
  using Hub = E::Token_KillTokenEvent;
  static constexpr Hub::Type kType = Hub::Type::KILL_TOKEN;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // A successful kill leaves the local token as it is.
    const bool noAction = d.tokenStatus == "noaction";
    if (noAction) RestAPI::SetToken("");
    // The status keeps the server's own word, so a listener gets "noaction" together with ERROR.
    p.eventStatus = noAction ? Hub::Status::ERROR : Hub::Status::OK;
    p.status = d.tokenStatus.value_or("");
    return true;
  }
  void TransportFailed() {}
};

// Resets the flag and the credentials together so that they cannot disagree. A refused login and a
// transport failure both end here; the session token is not touched.
void SignOutLocally() {
  RestAPI::SetUserLogged(false);
  RestAPI::SetCredentials({});
}

// Carries the credentials through the wait, because the answer does not repeat them and they are
// stored only once the outcome is known.
struct LoginOp {
  using Message = Token_Login;
  using Hub = E::Token_LoginEvent;
  static constexpr Hub::Type kType = Hub::Type::LOGIN;
  Data::Credentials credentials;
  // Any status but "fail" signs the user in, "ERROR" included.
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // The match is exact. A missing status differs from "fail" too, so it takes the branch that
    // signs the user in.
    if (d.status == "fail") {
      SignOutLocally();
      p.eventStatus = Hub::Status::ERROR;
      p.status = "fail";
    } else {
      RestAPI::SetUserLogged(true);
      // Written with the flag before Cycle publishes, so LOGIN listeners see both already updated.
      RestAPI::SetCredentials(credentials);
      p.eventStatus = Hub::Status::OK;
      p.status = d.status.value_or("");
    }
    return true;
  }
  // Unlike the other token operations, a failed transport changes shared state: an earlier sign-in
  // ends as well. Cycle calls this before it publishes the error.
  void TransportFailed() { SignOutLocally(); }
};

}  // namespace

// ---- Operations ----

void Token::CreateToken(std::string uuid) {
  // The guard comes first, so a disabled network costs no request text and starts no routine.
  if (!Guard("CreateToken error, Server communication is disabled!")) return;
  Send(Address(tokenService), Token_CreateToken::Request(std::move(uuid)), CreateTokenOp{});
}

void Token::GetStatus(std::string token) {
  if (!Guard("GetStatus error, Server communication is disabled!")) return;
  Send(Address(tokenService), Token_GetStatus::Request(std::move(token)), GetStatusOp{});
}

void Token::KillToken(std::string token) {
  if (!Guard("KillToken error, Server communication is disabled!")) return;
  Send(Address(tokenService), Token_KillToken::Request(std::move(token)), KillTokenOp{});
}

void Token::Login(Data::Credentials credentials, std::string token) {
  if (!Guard("Login error, Server communication is disabled!")) return;
  // Built in its own statement because the next one moves the credentials into LoginOp. The
  // evaluation order of call arguments is unspecified, so building it inside the call could read
  // credentials that were already moved away.
  std::string request = Token_Login::Request(credentials, std::move(token));
  Send(Address(tokenService), std::move(request), LoginOp{std::move(credentials)});
}

}  // namespace Tovana::Network
