// Where the hubs find their carriers, and the messages when there is none.
#include "integration/events/EventHub.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "integration/Vilmo.h"

namespace Tovana::Events::detail {

namespace {

// The first live carrier component of this kind on an active object, in creation order.
engine::SceneObject* FirstCarrierOfKind(Carrier kind) {
  if (!engine::World::HasCurrent()) return nullptr;
  for (const auto& o : engine::World::Current().objects()) {
    if (o->destroyPending() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components()) {
      if (c->destroyPending()) continue;
      const auto* carrier = dynamic_cast<const HubCarrier*>(c.get());
      if (carrier && carrier->carrierKind() == kind) return o.get();
    }
  }
  return nullptr;
}

}  // namespace

bool IsLive(const engine::Component* hub) {
  return hub && !hub->destroyPending() && hub->object() && !hub->object()->destroyPending();
}

engine::SceneObject* FindCarrier(Carrier carrier) {
  engine::SceneObject* found = nullptr;
  if (carrier == Carrier::Host) {
    if (Vilmo* host = Vilmo::instance.get(); IsLive(host)) found = host->object();
  } else {
    found = FirstCarrierOfKind(carrier);
  }
  if (found) return found;
  if (carrier == Carrier::Settings) {
    engine::Log::Error("Settings prefab is missing!");
  } else {
    engine::Log::Warning("Vilmo prefab is missing!");
  }
  return nullptr;
}

}  // namespace Tovana::Events::detail
