// Pointer events on a widget: the data they carry, and EventTrigger, a list of entries that each
// call their callbacks for one kind of pointer event.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

// What a pointer event tells its listeners.
struct PointerEventData {
  Vec2 position;       // screen pixels, origin at the bottom left
  Vec3 worldPosition;  // the same point in the world (z = 0)
  int button = 0;      // 0: the primary mouse button or a touch
};

// Numbered as content files give them.
enum class EventTriggerType {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
};

struct EventTriggerEntry {
  using Callback = std::function<void(const PointerEventData&)>;

  EventTriggerType eventID = EventTriggerType::PointerClick;
  // Calls configured in a content file (they get no event data).
  Event callback;
  // Listeners added at run time, called after the configured calls.
  std::vector<Callback> listeners;

  void Invoke(const PointerEventData& data) const;
  static void Reflect(TypeBuilder<EventTriggerEntry>& t);
};

// Receives the pointer events of the widget it sits on (and of widgets below it that do not
// take the event themselves: a press on a button's label goes to the button). Every entry of
// the event's type is called, in list order.
class EventTrigger final : public Component {
 public:
  std::vector<EventTriggerEntry> triggers;

  // Appends a new entry with this one listener; entries added before stay, so adding the same
  // listener twice calls it twice.
  EventTriggerEntry& AddEntry(EventTriggerType type, EventTriggerEntry::Callback listener);

  // Calls every entry of this type (a listener may add entries while it runs).
  void Dispatch(EventTriggerType type, const PointerEventData& data);

  static void Reflect(TypeBuilder<EventTrigger>& t);
};

}  // namespace engine
