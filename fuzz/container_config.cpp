// Fuzz target: the web container's configuration reader (a bare data record of the application
// configuration) and the truth text of player.logged, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/AppConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using M = Tovana::Network::AppConfig_GetAppConfig;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  M::ResponseData config;
  if (M::ResponseConfig(text, config, nullptr) && config.player.logged) {
    M::TruthOf(*config.player.logged);
  }
  M::TruthOf(text);
  return 0;
}
