// Fuzz target: the deployment file's reader on arbitrary bytes; what it accepts names only hosts
// that pass the host check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "network/Deployment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace N = Tovana::Network;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  N::Deployment d;
  std::string error;
  if (N::ParseDeployment(text, "deployment.json", d, &error)) {
    if (!d.productionHost.empty() && !N::IsServiceHost(d.productionHost)) __builtin_trap();
    if (!d.testHost.empty() && !N::IsServiceHost(d.testHost)) __builtin_trap();
  } else if (error.rfind("deployment.json: ", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}
