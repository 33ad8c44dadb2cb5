// Hooking a listener to one kind of pointer event of a widget's event trigger.
#pragma once

#include <functional>

#include "engine/ui/EventTrigger.h"

namespace EventTriggerExtensions {

// Appends one new entry for `eventType` whose callback hands the event's pointer data to
// `listener`. Entries added before stay, so adding the same listener twice calls it twice.
void AddListener(engine::EventTrigger* eventTrigger, engine::EventTriggerType eventType,
                 std::function<void(const engine::PointerEventData&)> listener);

}  // namespace EventTriggerExtensions
