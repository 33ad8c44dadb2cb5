// Fuzz target: the answer readers of every message class of the REST services on arbitrary
// bytes, with the checks their decisions make on what they read (the server's time, the truth
// text of player.logged, the Base64 of a loaded state).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "integration/tools/Coder.h"
#include "network/AppConfig.h"
#include "network/AppState.h"
#include "network/Metric.h"
#include "network/Ranking.h"
#include "network/ServerStatus.h"
#include "network/Token.h"

namespace {

template <class Message>
bool Read(std::string_view text, typename Message::ServerResponse& out) {
  const bool ok = Message::Response(text, out, nullptr);
  // A readable answer always has the record the decisions use.
  if (ok && (out.bodies.empty() || out.bodies[0].data.empty())) __builtin_trap();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace N = Tovana::Network;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  N::Token_CreateToken::ServerResponse createToken;
  Read<N::Token_CreateToken>(text, createToken);
  N::Token_GetStatus::ServerResponse getStatus;
  Read<N::Token_GetStatus>(text, getStatus);
  N::Token_KillToken::ServerResponse killToken;
  Read<N::Token_KillToken>(text, killToken);
  N::Token_Login::ServerResponse login;
  Read<N::Token_Login>(text, login);
  N::AppState_GetAppStates::ServerResponse states;
  Read<N::AppState_GetAppStates>(text, states);
  N::AppState_SaveAppState::ServerResponse save;
  Read<N::AppState_SaveAppState>(text, save);
  N::AppState_LoadAppState::ServerResponse load;
  if (Read<N::AppState_LoadAppState>(text, load)) {
    Tovana::Tools::Coder::DecodeBase64(load.bodies[0].data[0].state);
  }
  N::AppState_RemoveAppState::ServerResponse remove;
  Read<N::AppState_RemoveAppState>(text, remove);
  N::Ranking_GetRanking::ServerResponse ranking;
  Read<N::Ranking_GetRanking>(text, ranking);
  N::Ranking_SaveRank::ServerResponse rank;
  Read<N::Ranking_SaveRank>(text, rank);
  N::Metric_GetCounter::ServerResponse counter;
  Read<N::Metric_GetCounter>(text, counter);
  N::Metric_IncrementCounter::ServerResponse increment;
  Read<N::Metric_IncrementCounter>(text, increment);
  N::ServerStatus_GetServerStatus::ServerResponse status;
  if (Read<N::ServerStatus_GetServerStatus>(text, status)) {
    N::ServerStatus::LocalTimeOf(status.bodies[0].data[0].now);
  }
  N::AppConfig_GetAppConfig::ServerResponse config;
  if (Read<N::AppConfig_GetAppConfig>(text, config)) {
    const auto& logged = config.bodies[0].data[0].player.logged;
    if (logged) N::AppConfig_GetAppConfig::TruthOf(*logged);
  }
  return 0;
}
