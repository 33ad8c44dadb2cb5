// Pointer-event hookups.
#include "toolkit/util/EventTriggerExtensions.h"

#include "engine/core/Log.h"

namespace EventTriggerExtensions {

void AddListener(engine::EventTrigger* eventTrigger, engine::EventTriggerType eventType,
                 std::function<void(const engine::PointerEventData&)> listener) {
  if (!eventTrigger) {
    engine::Log::Error(
        "EventTriggerExtensions.AddListener: no event trigger to add the listener to.");
    return;
  }
  // The trigger's entries carry pointer data only, so the listener can never be handed event
  // data of another kind.
  eventTrigger->AddEntry(eventType, std::move(listener));
}

}  // namespace EventTriggerExtensions
