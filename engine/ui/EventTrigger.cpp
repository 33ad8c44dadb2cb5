// Event triggers: entries of pointer-event callbacks.
#include "engine/ui/EventTrigger.h"

namespace engine {

void EventTriggerEntry::Invoke(const PointerEventData& data) const {
  callback.Invoke();
  // A copy: a listener may add entries (and so move this one) while it runs.
  std::vector<Callback> copy = listeners;
  for (const Callback& l : copy)
    if (l) l(data);
}

void EventTriggerEntry::Reflect(TypeBuilder<EventTriggerEntry>& t) {
  t.Field("eventID", &EventTriggerEntry::eventID).Field("callback", &EventTriggerEntry::callback);
}

EventTriggerEntry& EventTrigger::AddEntry(EventTriggerType type,
                                          EventTriggerEntry::Callback listener) {
  EventTriggerEntry e;
  e.eventID = type;
  e.listeners.push_back(std::move(listener));
  triggers.push_back(std::move(e));
  return triggers.back();
}

void EventTrigger::Dispatch(EventTriggerType type, const PointerEventData& data) {
  // Entries added by a listener are not called for the event that added them.
  std::vector<EventTriggerEntry> entries;
  for (const EventTriggerEntry& e : triggers)
    if (e.eventID == type) entries.push_back(e);
  for (const EventTriggerEntry& e : entries) e.Invoke(data);
}

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& t) {
  t.Field("triggers", &EventTrigger::triggers);
}

}  // namespace engine
