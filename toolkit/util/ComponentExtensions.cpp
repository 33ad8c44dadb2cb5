// Delayed calls as frame routines.
#include "toolkit/util/ComponentExtensions.h"

#include "engine/core/Log.h"

namespace ComponentExtensions {

namespace {
// A free function with its data as parameters, so that nothing it reads after the wait belongs
// to the caller.
engine::Routine CallAfter(std::function<void()> methodDelegate, float time) {
  co_await engine::WaitForSeconds(time);
  if (methodDelegate) methodDelegate();
}
}  // namespace

engine::RoutineHandle Invoke(engine::Component* component, std::function<void()> methodDelegate,
                             float time) {
  if (!component) {
    engine::Log::Error("ComponentExtensions.Invoke: no component to run the delayed call on.");
    return {};
  }
  return component->StartRoutine(CallAfter(std::move(methodDelegate), time));
}

}  // namespace ComponentExtensions
