// The application state service's requests and decisions.
#include "network/AppState.h"

#include "integration/events/AppStateEvents.h"
#include "integration/tools/Coder.h"

namespace Tovana::Network {

namespace E = Events;

namespace {

// Builds the "data" list of a save request, one object per state in the order given. Starting from
// array() matters for an empty vector: it then goes out as an empty list and not as null.
OrderedJson StatesJson(const std::vector<Data::StateData>& states) {
  OrderedJson a = OrderedJson::array();
  for (const Data::StateData& s : states)
    a.push_back(OrderedJson{{"name", s.name}, {"state", s.state}});
  return a;
}

}  // namespace

// ---- Message classes ----

OrderedJson AppState_GetAppStates::RequestData::ToJson() const {
  return OrderedJson{{"token", token}};
}
// Slots are appended in the order of the answer and d.slots is not cleared first, so d has to be a
// fresh record.
void AppState_GetAppStates::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
  for (FieldReader& slot : f.Records("slots")) {
    Data::SlotMetadata m;
    m.slotNumber = slot.Int32("slotNumber");
    // A slot whose metadata is absent gets an empty text; after this the two cases can't be told
    // apart.
    m.metadata = slot.Text("metadata").value_or("");
    d.slots.push_back(std::move(m));
  }
}
std::string AppState_GetAppStates::Request(std::string token) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token)}));
}
bool AppState_GetAppStates::Response(std::string_view text, ServerResponse& out,
                                     std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson AppState_SaveAppState::RequestData::ToJson() const {
  return OrderedJson{{"token", token},
                     {"slotNumber", slotNumber},
                     {"metaData", metaData},
                     {"data", StatesJson(data)}};
}
void AppState_SaveAppState::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
}
std::string AppState_SaveAppState::Request(std::int32_t slotNumber, std::string metaData,
                                           std::vector<Data::StateData> stateData,
                                           std::string token) {
  // RequestData is filled by position, in the order its members are declared, while Request takes
  // the token last. Token and metadata are both strings, so exchanging them here would still
  // compile and send each under the other's key.
  return WriteRequest(MakeRequest(
      kTargetURI,
      RequestData{std::move(token), slotNumber, std::move(metaData), std::move(stateData)}));
}
bool AppState_SaveAppState::Response(std::string_view text, ServerResponse& out,
                                     std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson AppState_LoadAppState::RequestData::ToJson() const {
  return OrderedJson{{"token", token}, {"slotNumber", slotNumber}, {"resourceName", resourceName}};
}
// Keeps the state as the Base64 text received; decoding waits for LoadAppStateOp::Decide, which
// can refuse the answer with a reason.
void AppState_LoadAppState::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
  d.state = f.Text("state");
}
std::string AppState_LoadAppState::Request(std::int32_t slotNumber, std::string resourceName,
                                           std::string token) {
  // Also filled by position: token and resource name have the same type, so the compiler would not
  // notice an exchange.
  return WriteRequest(
      MakeRequest(kTargetURI, RequestData{std::move(token), slotNumber, std::move(resourceName)}));
}
bool AppState_LoadAppState::Response(std::string_view text, ServerResponse& out,
                                     std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson AppState_RemoveAppState::RequestData::ToJson() const {
  return OrderedJson{{"token", token}, {"slotNumber", slotNumber}};
}
void AppState_RemoveAppState::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
}
std::string AppState_RemoveAppState::Request(std::int32_t slotNumber, std::string token) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token), slotNumber}));
}
bool AppState_RemoveAppState::Response(std::string_view text, ServerResponse& out,
                                       std::string* error) {
  return ReadResponse(text, out, error);
}

// ---- Decisions ----

namespace {

// The four operation records here have one shape: the message class of the answer, the hub and
// event type for the outcome, and Decide, which turns the data record into the hub's response.
// Send is given one of them with the address and the request text.
struct GetAppStatesOp {
  using Message = AppState_GetAppStates;
  using Hub = E::AppState_GetAppStatesEvent;
  static constexpr Hub::Type kType = Hub::Type::GET_APP_STATES;
  // Returns true even when DefaultDecision gives false; the slots are then just left out of the
  // response. A false from Decide is kept for an answer that can't be used, as in LoadAppStateOp.
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    if (DefaultDecision(d, p)) p.slots = d.slots;
    return true;
  }
  void TransportFailed() {}
};

struct SaveAppStateOp {
  using Message = AppState_SaveAppState;
  using Hub = E::AppState_SaveAppStateEvent;
  static constexpr Hub::Type kType = Hub::Type::SAVE_APP_STATE;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // The result of DefaultDecision is not needed, since a save answer holds a status and no
    // further data to pass on.
    DefaultDecision(d, p);
    return true;
  }
  void TransportFailed() {}
};

// A state that is not valid Base64 makes the answer unusable.
struct LoadAppStateOp {
  using Message = AppState_LoadAppState;
  using Hub = E::AppState_LoadAppStateEvent;
  static constexpr Hub::Type kType = Hub::Type::LOAD_APP_STATE;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p,
              std::string* error) {
    // The state is decoded only after a positive DefaultDecision, so an answer turned down there
    // does not end as a Base64 error as well.
    if (!DefaultDecision(d, p)) return true;
    Tools::Coder::Decoded state = Tools::Coder::DecodeBase64(d.state);
    // The reason is written without a null test, so the caller must pass a string to take it.
    if (!state.valid) {
      *error = "bodies[0].data[0].state is not Base64: " + state.error;
      return false;
    }
    p.state = std::move(state.text);
    return true;
  }
  void TransportFailed() {}
};

struct RemoveAppStateOp {
  using Message = AppState_RemoveAppState;
  using Hub = E::AppState_RemoveAppStateEvent;
  static constexpr Hub::Type kType = Hub::Type::REMOVE_APP_STATE;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    DefaultDecision(d, p);
    return true;
  }
  void TransportFailed() {}
};

}  // namespace

// ---- Operations ----

void AppState::GetAppStates(std::string token) {
  // Guard comes before the request is built; when it returns false, nothing is sent.
  if (!Guard("GetAppStates error, network services disabled!")) return;
  Send(Address(appStateService), AppState_GetAppStates::Request(std::move(token)),
       GetAppStatesOp{});
}

void AppState::SaveAppState(std::int32_t slotNumber, std::string metaData,
                            Data::StateData stateData, std::string token) {
  std::vector<Data::StateData> data;
  // A single state becomes a list of one, so it travels in the same "data" list as several would.
  data.push_back(std::move(stateData));
  Save(slotNumber, std::move(metaData), std::move(data), std::move(token));
}

void AppState::SaveAppState(std::int32_t slotNumber, std::string metaData,
                            const std::vector<Data::StateData>& stateData, std::string token) {
  Save(slotNumber, std::move(metaData), stateData, std::move(token));
}

void AppState::SaveAppState(std::int32_t slotNumber, std::string metaData,
                            std::span<const Data::StateData> stateData, std::string token) {
  // The braces copy the span's range into a new vector. An empty span gives an empty vector and so
  // an empty "data" list.
  Save(slotNumber, std::move(metaData), {stateData.begin(), stateData.end()}, std::move(token));
}

// The three SaveAppState overloads end here, which keeps the guard and the sending in one place.
// The parameters are taken by value so that they can be moved on into the request.
void AppState::Save(std::int32_t slotNumber, std::string metaData,
                    std::vector<Data::StateData> data, std::string token) {
  if (!Guard("SaveAppState error, network services disabled!")) return;
  Send(Address(appStateService),
       AppState_SaveAppState::Request(slotNumber, std::move(metaData), std::move(data),
                                      std::move(token)),
       SaveAppStateOp{});
}

void AppState::LoadAppState(std::int32_t slotNumber, std::string resourceName, std::string token) {
  if (!Guard("LoadAppState error, network services disabled!")) return;
  Send(Address(appStateService),
       AppState_LoadAppState::Request(slotNumber, std::move(resourceName), std::move(token)),
       LoadAppStateOp{});
}

void AppState::RemoveAppState(std::int32_t slotNumber, std::string token) {
  if (!Guard("RemoveAppState error, network services disabled!")) return;
  Send(Address(appStateService), AppState_RemoveAppState::Request(slotNumber, std::move(token)),
       RemoveAppStateOp{});
}

}  // namespace Tovana::Network
