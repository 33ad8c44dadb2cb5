// Calls from the web page delivered to the scene object they name.
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/services/Services.h"

namespace engine {

bool DeliverPageCall(World& world, const PageCall& call) {
  SceneObject* target = nullptr;
  for (const auto& o : world.objects()) {
    if (!o->destroyPending() && o->activeInHierarchy() && o->name() == call.object) {
      target = o.get();
      break;
    }
  }
  if (!target) {
    Log::Warning(Format("The page called {0} on '{1}', but no active scene object has that name.",
                        call.operation, call.object));
    return false;
  }
  // Collected first: an operation may add components to the object or destroy it.
  std::vector<Ref<Component>> receivers;
  for (const auto& c : target->components()) {
    if (!c->destroyPending() && c->type() && c->type()->FindOperation(call.operation)) {
      receivers.emplace_back(c.get());
    }
  }
  if (receivers.empty()) {
    Log::Warning(Format("The page called {0} on '{1}', which has no such operation.",
                        call.operation, call.object));
    return false;
  }
  const OpArg arg = call.argument ? OpArg::String(*call.argument) : OpArg::None();
  for (const Ref<Component>& r : receivers) {
    if (Component* c = r.get()) c->CallOperation(call.operation, arg);
  }
  return true;
}

}  // namespace engine
