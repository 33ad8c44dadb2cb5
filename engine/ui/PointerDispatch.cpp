// Pointer dispatch: hit testing of widgets and colliders, widget events, clicks, focus, taps.
#include "engine/ui/PointerDispatch.h"

#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Collider.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"

namespace engine {

namespace {

// How long after touch input mouse events are taken for echoes of the touch.
constexpr double kTouchEchoSeconds = 0.5;

}  // namespace

struct PointerDispatcher::State {
  // Which frame was handled last: a second call in the same frame does nothing.
  std::int64_t lastFrame = -1;
  bool down = false;  // the primary pointer is pressed
  bool downIsTouch = false;
  bool downIsOther = false;  // pressed through PressAt, at otherPosition
  Vec2 otherPosition;
  int touchId = 0;
  Vec2 touchPosition;
  double lastTouchTime = -std::numeric_limits<double>::infinity();
  bool mouseSeen = false;  // the mouse has moved or clicked: it has a place to hover
  Vec2 lastMouse;
  Ref<SceneObject> pressObject;  // the object that took the press
  Ref<BoxCollider2D> pressCollider;
  std::vector<Ref<SceneObject>> hovered;  // objects with pointer handlers under the pointer
  // What the last hover test saw: the same point over the same scene and screen hits the same.
  struct HoverKey {
    std::optional<Vec2> point;
    std::uint64_t change = 0;
    int screenWidth = 0, screenHeight = 0;
    bool operator==(const HoverKey&) const = default;
  };
  std::optional<HoverKey> lastHover;
  std::uint64_t hoverTests = 0;
};

namespace {

using DispatchState = PointerDispatcher::State;

using SortKey = std::tuple<int, int, std::uint64_t>;  // layer, order, then place in its list

bool Live(const Component* c) { return c && c->isActiveAndEnabled(); }

// ---- hit testing ----

struct UiHit {
  Graphic* graphic = nullptr;
  SortKey key{};
};

void WalkGraphics(const SceneObject* o, Vec2 p, std::uint64_t& index, UiHit& best) {
  if (o->destroyPending() || !o->activeSelf()) return;
  for (const auto& c : o->components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (!g || !g->enabled() || g->destroyPending() || !g->raycastTarget()) continue;
    ++index;
    if (!g->ContainsWorldPoint(p)) continue;
    const Canvas* canvas = Canvas::Of(o);
    if (!canvas || !CanvasGroup::BlocksRaycastsFor(o)) continue;
    SortKey key{canvas->sortingLayerIndex(), canvas->sortingOrder(), index};
    // Walked in drawing order: a later graphic of the same layer and order is drawn above.
    if (!best.graphic || key > best.key) best = {g, key};
  }
  for (const Transform* child : o->transform().children())
    WalkGraphics(child->object(), p, index, best);
}

UiHit RaycastUi(const World& world, Vec2 p) {
  UiHit best;
  std::uint64_t index = 0;
  for (const auto& o : world.objects())
    if (!o->transform().parent()) WalkGraphics(o.get(), p, index, best);
  return best;
}

struct ColliderHit {
  BoxCollider2D* collider = nullptr;
  SortKey key{};
};

ColliderHit RaycastColliders(const World& world, Vec2 p) {
  ColliderHit best;
  std::uint64_t index = 0;
  for (BoxCollider2D* c : world.FindAll<BoxCollider2D>()) {
    ++index;
    if (!c->OverlapPoint(p)) continue;
    int layer = 0, order = 0;
    c->Sorting(layer, order);
    SortKey key{layer, order, index};
    if (!best.collider || key > best.key) best = {c, key};
  }
  return best;
}

// ---- event routing ----

bool HandlesPointer(const SceneObject* o) {
  for (const auto& c : o->components()) {
    Component* comp = c.get();
    if (!Live(comp)) continue;
    if (dynamic_cast<Button*>(comp) || dynamic_cast<InputField*>(comp) ||
        dynamic_cast<EventTrigger*>(comp))
      return true;
  }
  return false;
}

// The object that takes down, up and click for a hit graphic.
SceneObject* HandlerOf(const Graphic* g) {
  if (!g) return nullptr;
  for (Transform* t = &g->transform(); t; t = t->parent())
    if (HandlesPointer(t->object())) return t->object();
  return nullptr;
}

// Every object from the hit graphic up that has pointer handlers, nearest first.
std::vector<Ref<SceneObject>> ChainOf(const Graphic* g) {
  std::vector<Ref<SceneObject>> chain;
  if (!g) return chain;
  for (Transform* t = &g->transform(); t; t = t->parent())
    if (HandlesPointer(t->object())) chain.emplace_back(t->object());
  return chain;
}

void Send(SceneObject* o, EventTriggerType type, const PointerEventData& data) {
  if (!o || o->destroyPending()) return;
  // A snapshot: a handler may add components while it runs (destruction waits for the frame's
  // end, so the pointers stay valid).
  std::vector<Component*> comps;
  for (const auto& c : o->components()) comps.push_back(c.get());
  for (Component* c : comps) {
    if (!Live(c)) continue;
    if (auto* b = dynamic_cast<Button*>(c)) {
      switch (type) {
        case EventTriggerType::PointerEnter:
          b->PointerEnter();
          break;
        case EventTriggerType::PointerExit:
          b->PointerExit();
          break;
        case EventTriggerType::PointerDown:
          b->PointerDown();
          break;
        case EventTriggerType::PointerUp:
          b->PointerUp();
          break;
        case EventTriggerType::PointerClick:
          b->PointerClick();
          break;
      }
    } else if (auto* f = dynamic_cast<InputField*>(c)) {
      if (type == EventTriggerType::PointerClick) f->ActivateInputField();
    } else if (auto* e = dynamic_cast<EventTrigger*>(c)) {
      e->Dispatch(type, data);
    }
  }
}

bool Contains(const std::vector<Ref<SceneObject>>& list, const SceneObject* o) {
  for (const auto& r : list)
    if (r.get() == o) return true;
  return false;
}

class Dispatcher final {
 public:
  Dispatcher(World& world, DispatchState& s) : world_(world), s_(s) {}

  std::optional<Vec2> ToWorld(Vec2 px) {
    // Looked up only when a point is turned, so a frame with nothing to test finds nothing.
    if (!cameraLooked_) {
      camera_ = world_.FindFirst<Camera>();
      cameraLooked_ = true;
    }
    if (!camera_) return std::nullopt;
    return ToVec2(camera_->ScreenToWorldPoint(px));
  }

  PointerEventData Data(Vec2 px, std::optional<Vec2> wp) const {
    PointerEventData d;
    d.position = px;
    if (wp) d.worldPosition = ToVec3(*wp);
    return d;
  }

  void SetHover(std::optional<Vec2> px) {
    const DispatchState::HoverKey key{px, world_.changes().Value(), Screen::width(),
                                      Screen::height()};
    if (s_.lastHover == key) return;
    s_.lastHover = key;
    std::optional<Vec2> wp = px ? ToWorld(*px) : std::nullopt;
    std::vector<Ref<SceneObject>> next;
    if (wp) {
      ++s_.hoverTests;
      next = ChainOf(RaycastWorldPoint(world_, *wp).widget);
    }
    std::vector<Ref<SceneObject>> previous = std::move(s_.hovered);
    s_.hovered = next;
    PointerEventData data = Data(px.value_or(Vec2{}), wp);
    for (const auto& r : previous)
      if (SceneObject* o = r.get(); o && !Contains(next, o))
        Send(o, EventTriggerType::PointerExit, data);
    for (const auto& r : next)
      if (SceneObject* o = r.get(); o && !Contains(previous, o))
        Send(o, EventTriggerType::PointerEnter, data);
  }

  void Press(Vec2 px) {
    std::optional<Vec2> wp = ToWorld(px);
    s_.down = true;
    s_.pressObject.reset();
    s_.pressCollider.reset();
    PointerHit hit;
    if (wp) hit = RaycastWorldPoint(world_, *wp);
    SceneObject* target = HandlerOf(hit.widget);
    // A press anywhere else ends the editing of the focused field.
    if (InputField* f = InputField::Focused(); f && f->object() != target)
      f->DeactivateInputField();
    if (target) {
      s_.pressObject = target;
      Send(target, EventTriggerType::PointerDown, Data(px, wp));
    } else if (hit.collider) {
      s_.pressCollider = hit.collider;
    }
  }

  void Release(Vec2 px, bool cancelled) {
    std::optional<Vec2> wp = ToWorld(px);
    SceneObject* pressed = s_.pressObject.get();
    BoxCollider2D* collider = s_.pressCollider.get();
    s_.down = false;
    s_.pressObject.reset();
    s_.pressCollider.reset();
    PointerEventData data = Data(px, wp);
    if (pressed) Send(pressed, EventTriggerType::PointerUp, data);
    if (cancelled || !wp) return;
    PointerHit hit = RaycastWorldPoint(world_, *wp);
    if (pressed && HandlerOf(hit.widget) == pressed)
      Send(pressed, EventTriggerType::PointerClick, data);
    if (collider && hit.collider == collider) Tap(collider);
  }

  static void Tap(BoxCollider2D* collider) {
    std::vector<Component*> comps;
    for (const auto& c : collider->object()->components()) comps.push_back(c.get());
    for (Component* c : comps)
      if (auto* h = dynamic_cast<TapHandler*>(c); h && Live(c)) h->OnTap();
  }

 private:
  World& world_;
  DispatchState& s_;
  Camera* camera_ = nullptr;
  bool cameraLooked_ = false;
};

}  // namespace

PointerHit RaycastWorldPoint(const World& world, Vec2 p) {
  UiHit ui = RaycastUi(world, p);
  ColliderHit col = RaycastColliders(world, p);
  // Layer and order only: a widget wins a tie with a collider.
  auto sorting = [](const SortKey& k) { return std::pair(std::get<0>(k), std::get<1>(k)); };
  bool colliderAbove = col.collider && (!ui.graphic || sorting(col.key) > sorting(ui.key));
  PointerHit hit;
  if (colliderAbove)
    hit.collider = col.collider;
  else
    hit.widget = ui.graphic;
  return hit;
}

PointerDispatcher::PointerDispatcher() : state_(std::make_unique<State>()) {}
PointerDispatcher::~PointerDispatcher() = default;

std::uint64_t PointerDispatcher::hoverTests() const { return state_->hoverTests; }

void PointerDispatcher::PressAt(World& world, Vec2 px) {
  State& s = *state_;
  if (s.down) return;
  Dispatcher d(world, s);
  s.downIsTouch = false;
  s.downIsOther = true;
  s.otherPosition = px;
  d.SetHover(px);
  d.Press(px);
}

void PointerDispatcher::ReleaseAt(World& world, Vec2 px) {
  State& s = *state_;
  if (!s.down || !s.downIsOther) return;
  Dispatcher d(world, s);
  s.downIsOther = false;
  d.SetHover(px);
  d.Release(px, false);
  // As a lifted finger, it leaves nothing hovered; the mouse hovers again when it is used.
  d.SetHover(std::nullopt);
}

bool PointerDispatcher::pressed() const { return state_->down; }

SceneObject* PointerHandlerOf(const Graphic* widget) { return HandlerOf(widget); }

bool IsTextInputActive() { return InputField::Focused() != nullptr; }

void PointerDispatcher::Dispatch(World& world) {
  State& s = *state_;
  const std::int64_t frame = Time::frameCount();
  if (frame == s.lastFrame) return;
  s.lastFrame = frame;
  Dispatcher d(world, s);
  double now = Time::realtimeSinceStartup();

  // Touches: the first finger down is the pointer until it lifts.
  const int touchCount = Input::touchCount();
  for (int i = 0; i < touchCount; ++i) {
    Touch t = Input::GetTouch(i);
    if (!s.down && t.phase == TouchPhase::Began) {
      s.downIsTouch = true;
      s.downIsOther = false;
      s.touchId = t.fingerId;
      s.touchPosition = t.position;
      d.SetHover(t.position);
      d.Press(t.position);
    } else if (s.down && s.downIsTouch && t.fingerId == s.touchId) {
      s.touchPosition = t.position;
      if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
        d.SetHover(t.position);
        d.Release(t.position, t.phase == TouchPhase::Canceled);
        d.SetHover(std::nullopt);  // the finger has gone
      }
    }
  }
  if (touchCount > 0) s.lastTouchTime = now;

  // The mouse, unless what it reports may be an echo of a touch.
  bool mouseTaken = !(s.down && s.downIsTouch) && now - s.lastTouchTime >= kTouchEchoSeconds;
  if (mouseTaken) {
    for (const InputFrame::ButtonEvent& e : Input::buttonEvents()) {
      s.mouseSeen = true;
      if (e.button != 0) continue;
      // A press while one is held means its release was missed: the new press counts.
      if (e.down) {
        if (s.down) d.Release(e.position, true);
        s.downIsTouch = false;
        s.downIsOther = false;
        d.SetHover(e.position);
        d.Press(e.position);
      } else if (!e.down && s.down && !s.downIsTouch && !s.downIsOther) {
        d.SetHover(e.position);
        d.Release(e.position, false);
      }
    }
    if (Input::mousePosition() != s.lastMouse) s.mouseSeen = true;
  }
  s.lastMouse = Input::mousePosition();

  // Hover where the pointer is now (things may have moved under it).
  if (s.down && s.downIsTouch)
    d.SetHover(s.touchPosition);
  else if (s.down && s.downIsOther)
    d.SetHover(s.otherPosition);
  else if (mouseTaken && s.mouseSeen)
    d.SetHover(Input::mousePosition());
  else
    d.SetHover(std::nullopt);

  if (InputField* f = InputField::Focused())
    f->ProcessTyping(Input::inputString(), Input::GetKeyDown(Key::Backspace),
                     Input::GetKeyDown(Key::Return));
}

}  // namespace engine
