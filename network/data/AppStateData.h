// The records of saved application states: a named state text, and a slot with its metadata.
#pragma once

#include <cstdint>
#include <string>

namespace Tovana::Network::Data {

struct StateData {
  std::string name;
  std::string state;
};

struct SlotMetadata {
  std::int32_t slotNumber = 0;
  std::string metadata;

  friend bool operator==(const SlotMetadata&, const SlotMetadata&) = default;
};

}  // namespace Tovana::Network::Data
