// The application state service: a game's saved states on the broadcaster's servers, in
// numbered slots with a metadata text and named state texts. Outcomes go to the AppState_* hubs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "network/Envelope.h"
#include "network/Service.h"
#include "network/data/AppStateData.h"

namespace Tovana::Network {

class AppState_GetAppStates final {
 public:
  static constexpr std::string_view kTargetURI = "getAppStates";
  struct RequestData {
    std::string token;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    std::vector<Data::SlotMetadata> slots;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class AppState_SaveAppState final {
 public:
  static constexpr std::string_view kTargetURI = "saveAppState";
  struct RequestData {
    std::string token;
    std::int32_t slotNumber = 0;
    std::string metaData;
    std::vector<Data::StateData> data;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::int32_t slotNumber, std::string metaData,
                             std::vector<Data::StateData> stateData, std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class AppState_LoadAppState final {
 public:
  static constexpr std::string_view kTargetURI = "loadAppState";
  struct RequestData {
    std::string token;
    std::int32_t slotNumber = 0;
    std::string resourceName;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    std::optional<std::string> state;  // Base64
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::int32_t slotNumber, std::string resourceName, std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class AppState_RemoveAppState final {
 public:
  static constexpr std::string_view kTargetURI = "removeAppState";
  struct RequestData {
    std::string token;
    std::int32_t slotNumber = 0;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::int32_t slotNumber, std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class AppState final : public Service {
 public:
  // Lists the saved slots.
  void GetAppStates(std::string token);
  // Saves a slot with one state, a list of states or an array of them. Each state text is sent
  // as the caller gives it; the request is made inside the call, so the caller may change its
  // records afterwards.
  void SaveAppState(std::int32_t slotNumber, std::string metaData, Data::StateData stateData,
                    std::string token);
  void SaveAppState(std::int32_t slotNumber, std::string metaData,
                    const std::vector<Data::StateData>& stateData, std::string token);
  void SaveAppState(std::int32_t slotNumber, std::string metaData,
                    std::span<const Data::StateData> stateData, std::string token);
  // Loads one state text of a slot (decoded from Base64).
  void LoadAppState(std::int32_t slotNumber, std::string resourceName, std::string token);
  // Removes a slot.
  void RemoveAppState(std::int32_t slotNumber, std::string token);

 private:
  void Save(std::int32_t slotNumber, std::string metaData, std::vector<Data::StateData> data,
            std::string token);
  std::string appStateService = "AppState";
};

}  // namespace Tovana::Network
