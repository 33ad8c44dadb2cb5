// The keyboard's focus: finding what a tap could reach, moving between targets on screen,
// choosing through the pointer dispatch, and the ring.
#include "engine/ui/FocusNavigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Camera.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/draw/DrawList.h"
#include "engine/draw/Texture.h"
#include "engine/render/Render.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Collider.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerDispatch.h"

namespace engine {

namespace {

bool Live(const Component* c) { return c && c->isActiveAndEnabled() && !c->destroyPending(); }

// Whether a press on the object does something: what the pointer dispatch sends presses to.
bool TakesPress(const SceneObject* o) {
  for (const auto& c : o->components()) {
    const Component* comp = c.get();
    if (!Live(comp)) continue;
    if (auto* b = dynamic_cast<const Button*>(comp); b && b->IsInteractable()) return true;
    if (auto* f = dynamic_cast<const InputField*>(comp); f && f->IsInteractable()) return true;
    if (auto* e = dynamic_cast<const EventTrigger*>(comp))
      for (const EventTriggerEntry& entry : e->triggers)
        if (entry.eventID == EventTriggerType::PointerDown ||
            entry.eventID == EventTriggerType::PointerUp ||
            entry.eventID == EventTriggerType::PointerClick)
          return true;
  }
  return false;
}

bool HasTapHandler(const SceneObject* o) {
  for (const auto& c : o->components())
    if (dynamic_cast<const TapHandler*>(c.get()) && Live(c.get())) return true;
  return false;
}

Rect Bounds(const Vec2* points, int count) {
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (int i = 1; i < count; ++i) {
    x0 = std::min(x0, points[i].x);
    y0 = std::min(y0, points[i].y);
    x1 = std::max(x1, points[i].x);
    y1 = std::max(y1, points[i].y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

// The world corners of a local rectangle, and their bounds on screen.
Rect ScreenBounds(const Camera& cam, const Mat4& m, const Rect& r) {
  const Vec2 corners[4] = {cam.WorldToScreenPoint(m.TransformPoint({r.xMin(), r.yMin(), 0})),
                           cam.WorldToScreenPoint(m.TransformPoint({r.xMax(), r.yMin(), 0})),
                           cam.WorldToScreenPoint(m.TransformPoint({r.xMin(), r.yMax(), 0})),
                           cam.WorldToScreenPoint(m.TransformPoint({r.xMax(), r.yMax(), 0}))};
  return Bounds(corners, 4);
}

bool OnScreen(Vec2 p) {
  return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(Screen::width()) &&
         p.y < static_cast<float>(Screen::height());
}

// Where a tap is tried: the centre first, then four inner points, as fractions of the rectangle.
constexpr Vec2 kProbes[] = {
    {0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};

// The first probe point at which `reaches` says a tap there gets to the target, in pixels.
template <class Reaches>
bool FindTapPoint(const Camera& cam, const Mat4& m, const Rect& r, Vec2& out, Reaches reaches) {
  for (Vec2 f : kProbes) {
    const Vec2 px = cam.WorldToScreenPoint(
        m.TransformPoint({r.xMin() + r.width * f.x, r.yMin() + r.height * f.y, 0}));
    if (!OnScreen(px)) continue;
    // The way the pointer dispatch turns the pixel back into the world.
    if (reaches(ToVec2(cam.ScreenToWorldPoint(px)))) {
      out = px;
      return true;
    }
  }
  return false;
}

bool MeasureWidget(const World& world, const Camera& cam, SceneObject* o, FocusTarget& t) {
  const UIRect* rect = o->GetComponent<UIRect>();
  const Canvas* canvas = Canvas::Of(o);
  if (!rect || !canvas || !TakesPress(o)) return false;
  const Mat4 m = o->transform().localToWorld();
  const Rect local = rect->rect();
  if (!FindTapPoint(cam, m, local, t.point, [&](Vec2 wp) {
        return PointerHandlerOf(RaycastWorldPoint(world, wp).widget) == o;
      }))
    return false;
  t.object = o;
  t.collider.reset();
  t.screenRect = ScreenBounds(cam, m, local);
  t.sortingLayer = canvas->sortingLayerIndex();
  t.sortingOrder = canvas->sortingOrder();
  return true;
}

// Whether the collider's sprite is drawn over the collider's centre. A sprite turned edge-on or
// scaled to nothing still stands where it is; one that has flown away does not.
bool SpriteOver(const BoxCollider2D& c, Vec3 centre) {
  const SceneObject* o = c.object();
  const SpriteRenderer* sr = o->GetComponent<SpriteRenderer>();
  if (!sr) sr = o->GetComponentInChildren<SpriteRenderer>();
  if (!Live(sr) || !sr->sprite() || !sr->sprite()->texture) return false;
  const Rect b = sr->sprite()->LocalBounds();
  const Mat4 m = sr->transform().localToWorld();
  const Vec3 w[4] = {
      m.TransformPoint({b.xMin(), b.yMin(), 0}), m.TransformPoint({b.xMax(), b.yMin(), 0}),
      m.TransformPoint({b.xMin(), b.yMax(), 0}), m.TransformPoint({b.xMax(), b.yMax(), 0})};
  const Vec2 flat[4] = {ToVec2(w[0]), ToVec2(w[1]), ToVec2(w[2]), ToVec2(w[3])};
  const Rect r = Bounds(flat, 4);
  const float slack = 1e-3f + 0.01f * std::max(r.width, r.height);
  return centre.x >= r.xMin() - slack && centre.x <= r.xMax() + slack &&
         centre.y >= r.yMin() - slack && centre.y <= r.yMax() + slack;
}

bool MeasureCollider(const World& world, const Camera& cam, BoxCollider2D* c, FocusTarget& t) {
  if (!Live(c) || !HasTapHandler(c->object())) return false;
  const Mat4 m = c->transform().localToWorld();
  const Rect local = c->localRect();
  const Vec2 mid = local.center();
  if (!SpriteOver(*c, m.TransformPoint({mid.x, mid.y, 0}))) return false;
  if (!FindTapPoint(cam, m, local, t.point,
                    [&](Vec2 wp) { return RaycastWorldPoint(world, wp).collider == c; }))
    return false;
  t.object = c->object();
  t.collider = c;
  t.screenRect = ScreenBounds(cam, m, local);
  c->Sorting(t.sortingLayer, t.sortingOrder);
  return true;
}

// The target measured again as it is now; false when it is no longer one.
bool Remeasure(const World& world, const Camera& cam, FocusTarget& t) {
  if (BoxCollider2D* c = t.collider.get()) return MeasureCollider(world, cam, c, t);
  if (SceneObject* o = t.object.get()) return MeasureWidget(world, cam, o, t);
  return false;
}

void WalkWidgets(const World& world, const Camera& cam, SceneObject* o,
                 std::vector<FocusTarget>& out) {
  if (o->destroyPending() || !o->activeInHierarchy()) return;
  FocusTarget t;
  if (MeasureWidget(world, cam, o, t)) out.push_back(std::move(t));
  for (const Transform* child : o->transform().children())
    WalkWidgets(world, cam, child->object(), out);
}

const FocusTarget* Nearest(const std::vector<FocusTarget>& targets, Vec2 p) {
  const FocusTarget* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const FocusTarget& t : targets) {
    const float d = SqrLength(t.screenRect.center() - p);
    if (d < bestDistance) {
      bestDistance = d;
      best = &t;
    }
  }
  return best;
}

}  // namespace

const FocusTarget* FocusNeighbour(const std::vector<FocusTarget>& targets, const FocusTarget& from,
                                  Vec2 dir) {
  // Less than a pixel ahead is beside, not ahead.
  constexpr float kAhead = 1.0f;
  constexpr float kAcrossWeight = 2.0f;
  const Vec2 c = from.screenRect.center();
  const float halfAcross = 0.5f * (dir.x != 0 ? from.screenRect.height : from.screenRect.width);
  const FocusTarget* inLine = nullptr;
  const FocusTarget* ahead = nullptr;
  float inLineAlong = std::numeric_limits<float>::infinity();
  float aheadScore = std::numeric_limits<float>::infinity();
  for (const FocusTarget& t : targets) {
    if (t.SameAs(from)) continue;
    const Vec2 v = t.screenRect.center() - c;
    const float along = v.x * dir.x + v.y * dir.y;
    if (along < kAhead) continue;
    const float across = std::fabs(v.x * dir.y - v.y * dir.x);
    if (across <= halfAcross && along < inLineAlong) {
      inLineAlong = along;
      inLine = &t;
    }
    const float score = along + kAcrossWeight * across;
    if (score < aheadScore) {
      aheadScore = score;
      ahead = &t;
    }
  }
  return inLine ? inLine : ahead;
}

namespace {

bool DirectionOf(Vec2& dir) {
  if (Input::GetKeyDown(Key::Left))
    dir = {-1, 0};
  else if (Input::GetKeyDown(Key::Right))
    dir = {1, 0};
  else if (Input::GetKeyDown(Key::Up))
    dir = {0, 1};
  else if (Input::GetKeyDown(Key::Down))
    dir = {0, -1};
  else
    return false;
  return true;
}

// ---- the ring ----

// Its measures in pixels, for a screen `unit` times as high as 720 pixels.
struct RingShape {
  float core;       // half the width of the bright line
  float innerGlow;  // how far the glow reaches inwards from the line's centre
  float glow;       // how far it reaches outwards
  float gap;        // from the target's edge to the line's centre
  float radius;     // of the line's corners
  RingShape(float unit, float cornerRadius)
      : core(4 * unit),
        innerGlow(9 * unit),
        glow(22 * unit),
        gap(6 * unit),
        radius(std::max(cornerRadius, innerGlow)) {}
  // The size of a corner piece of the picture.
  int corner() const { return static_cast<int>(std::ceil(glow + radius)); }
};

// Ring pictures kept at once: enough for every size one screen shows.
constexpr std::size_t kMostRings = 16;

// A golden line, hot white-yellow along its middle, in a warm glow: the colours of the game's
// sunny pictures and of its turn marker rather than a system outline.
constexpr Color kHotColour{1.0f, 0.98f, 0.78f, 1};
constexpr Color kLineColour{1.0f, 0.78f, 0.12f, 1};
constexpr Color kGlowColour{1.0f, 0.7f, 0.08f, 1};

// The ring as a nine-piece picture: four corners of `corner` pixels, edges two pixels long that
// stretch, and an empty middle. Symmetric, so rows need no flipping.
std::shared_ptr<Texture> MakeRing(const RingShape& s) {
  const int k = s.corner();
  const int n = 2 * k + 2;
  std::vector<Color32> pixels(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  const float centre = s.glow + s.radius;  // of a corner's arc, from the picture's edges
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // Distances from the nearest vertical and horizontal edge of the picture.
      const float u = std::min(i + 0.5f, n - (i + 0.5f));
      const float v = std::min(j + 0.5f, n - (j + 0.5f));
      float out;  // how far outside the line's centre (negative: inside)
      if (u < centre && v < centre)
        out = std::hypot(centre - u, centre - v) - s.radius;
      else if (u < centre)
        out = s.glow - u;
      else if (v < centre)
        out = s.glow - v;
      else
        out = s.glow - std::min(u, v);
      const float core = Clamp01(s.core + 0.5f - std::fabs(out));
      const float reach = out >= 0 ? s.glow : s.innerGlow;
      const float t = Clamp01((std::fabs(out) - s.core) / (reach - s.core));
      const float glow = (out >= 0 ? 0.85f : 0.6f) * (1 - t) * (1 - t);
      const float alpha = core + (1 - core) * glow;
      // Across the line from its hot middle to its golden edge, then the glow's colour.
      const float heat = Clamp01(1 - std::fabs(out) / s.core);
      const Color line{Lerp(kLineColour.r, kHotColour.r, heat),
                       Lerp(kLineColour.g, kHotColour.g, heat),
                       Lerp(kLineColour.b, kHotColour.b, heat), 1};
      Color c = Color::Clear();
      if (alpha > 0) {
        const float g = (1 - core) * glow / alpha;
        const float w = core / alpha;
        c = {kGlowColour.r * g + line.r * w, kGlowColour.g * g + line.g * w,
             kGlowColour.b * g + line.b * w, alpha};
      }
      pixels[static_cast<std::size_t>(i + n * j)] = ToColor32(c);
    }
  }
  return std::make_shared<Texture>(n, n, std::move(pixels));
}

// The picture drawn for the target: its image, or its collider's sprite.
const Sprite* PictureOf(const FocusTarget& t) {
  const SceneObject* o = t.object.get();
  if (!o) return nullptr;
  if (t.collider) {
    const SpriteRenderer* sr = o->GetComponent<SpriteRenderer>();
    if (!sr) sr = o->GetComponentInChildren<SpriteRenderer>();
    return sr && sr->sprite() ? sr->sprite().get() : nullptr;
  }
  const Image* image = o->GetComponent<Image>();
  return image && image->sprite() ? image->sprite().get() : nullptr;
}

// Whether a picture is round: clear a tenth of the way in from its corners along the diagonal,
// as a round button is, where a card's rounded corner is not.
bool Round(const Sprite& s) {
  const Texture& tex = *s.texture;
  int clear = 0;
  for (Vec2 f : {Vec2{0.1f, 0.1f}, Vec2{0.9f, 0.1f}, Vec2{0.1f, 0.9f}, Vec2{0.9f, 0.9f}}) {
    const int x = static_cast<int>(s.rect.x + s.rect.width * f.x);
    const int y = static_cast<int>(s.rect.y + s.rect.height * f.y);
    if (tex.GetPixel(x, y).a < 32) ++clear;
  }
  return clear == 4;
}

// The matrix that places screen pixels in the world (the camera is orthographic).
Mat4 PixelsToWorld(const Camera& cam) {
  const Vec3 o = cam.ScreenToWorldPoint({0, 0});
  const Vec3 x = cam.ScreenToWorldPoint({1, 0}) - o;
  const Vec3 y = cam.ScreenToWorldPoint({0, 1}) - o;
  Mat4 m;
  m.m[0] = x.x;
  m.m[1] = x.y;
  m.m[2] = x.z;
  m.m[4] = y.x;
  m.m[5] = y.y;
  m.m[6] = y.z;
  m.m[12] = o.x;
  m.m[13] = o.y;
  m.m[14] = o.z;
  return m;
}

}  // namespace

bool FocusTarget::valid() const { return object.get() != nullptr; }

bool FocusTarget::SameAs(const FocusTarget& other) const {
  return valid() && other.valid() && object.get() == other.object.get() &&
         collider.get() == other.collider.get();
}

std::vector<FocusTarget> FindFocusTargets(const World& world) {
  std::vector<FocusTarget> out;
  const Camera* cam = world.FindFirst<Camera>();
  if (!cam) return out;
  for (const auto& o : world.objects())
    if (!o->transform().parent()) WalkWidgets(world, *cam, o.get(), out);
  for (BoxCollider2D* c : world.FindAll<BoxCollider2D>()) {
    FocusTarget t;
    if (MeasureCollider(world, *cam, c, t)) out.push_back(std::move(t));
  }
  return out;
}

FocusNavigator::FocusNavigator() = default;
FocusNavigator::~FocusNavigator() = default;

bool FocusNavigator::PointerUsed() {
  bool used = false;
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).phase == TouchPhase::Began) used = true;
  for (const InputFrame::ButtonEvent& e : Input::buttonEvents())
    if (e.down) used = true;
  const Vec2 mouse = Input::mousePosition();
  if (mouseKnown_ && mouse != lastMouse_) used = true;
  mouseKnown_ = true;
  lastMouse_ = mouse;
  return used;
}

void FocusNavigator::SetShown(World& world, bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  world.changes().Mark();
}

void FocusNavigator::Focus(World& world, const FocusTarget& target) {
  if (!target.SameAs(focused_)) world.changes().Mark();
  focused_ = target;
  scene_ = world.scenes().activeScene().name;
  sceneKnown_ = true;
}

void FocusNavigator::Update(World& world, PointerDispatcher& pointer) {
  Handle(world, pointer);
  editingBefore_ = IsTextInputActive();
}

void FocusNavigator::Handle(World& world, PointerDispatcher& pointer) {
  if (PointerUsed()) SetShown(world, false);
  // A press held by a key ends with that key, whatever happened meanwhile.
  if (pressKey_ != Key::Count && !Input::GetKey(pressKey_)) {
    pointer.ReleaseAt(world, pressPoint_);
    pressKey_ = Key::Count;
  }
  Vec2 dir;
  const bool move = DirectionOf(dir);
  // Editing that Return ended in this frame's typing still owns that Return.
  const bool editing = editingBefore_ || IsTextInputActive();
  Key choose = Key::Count;
  if (!editing) {
    if (Input::GetKeyDown(Key::Return))
      choose = Key::Return;
    else if (Input::GetKeyDown(Key::Space))
      choose = Key::Space;
  }
  // Touch play costs nothing here.
  if (!shown_ && !move && choose == Key::Count) return;

  // The focused target as it is now; every target only when the focus moves or has to go.
  const Camera* cam = world.FindFirst<Camera>();
  FocusTarget current = focused_;
  const bool stays = cam && current.valid() && Remeasure(world, *cam, current);
  std::vector<FocusTarget> targets;
  if (!stays || move) targets = FindFocusTargets(world);
  const FocusTarget* now = stays ? &current : nullptr;
  if (!now) {
    // The target has gone: the nearest one takes over, unless a new scene has come.
    const bool sameScene = sceneKnown_ && scene_ == world.scenes().activeScene().name;
    // On a new screen the ring starts on what stands nearest its centre: the main action of a
    // menu, the middle of a card table (a bar at an edge is reached by moving there).
    const Vec2 centre{static_cast<float>(Screen::width()) / 2,
                      static_cast<float>(Screen::height()) / 2};
    now = Nearest(targets, sameScene ? focused_.screenRect.center() : centre);
  }
  // With nothing to focus now (the screen is changing) the focus waits where it was.
  if (now) Focus(world, *now);
  if (!shown_) {
    SetShown(world, true);
    return;
  }
  if (!now) return;
  if (move) {
    if (InputField* field = InputField::Focused()) field->DeactivateInputField();
    if (const FocusTarget* next = FocusNeighbour(targets, *now, dir)) Focus(world, *next);
  } else if (choose != Key::Count && !pointer.pressed()) {
    pressKey_ = choose;
    pressPoint_ = now->point;
    pointer.PressAt(world, pressPoint_);
    // Down and up within one frame is a whole tap.
    if (!Input::GetKey(choose)) {
      pointer.ReleaseAt(world, pressPoint_);
      pressKey_ = Key::Count;
    }
  }
}

void FocusNavigator::Draw(const World& world, DrawList& list) {
  if (!shown_ || !focused_.valid()) return;
  const Camera* cam = world.FindFirst<Camera>();
  if (!cam) return;
  FocusTarget t = focused_;
  if (!Remeasure(world, *cam, t)) return;
  const float unit = std::max(0.75f, static_cast<float>(Screen::height()) / 720.0f);
  // Round pictures get a round ring around them; others one with softly rounded corners. The
  // radius goes in steps, so a target that swells and shrinks reuses a few pictures.
  bool round = false;
  if (const Sprite* picture = PictureOf(t); picture && picture->texture) {
    const std::uint64_t id = picture->texture->id();
    auto known = round_.find(id);
    if (known == round_.end()) known = round_.emplace(id, Round(*picture)).first;
    round = known->second;
  }
  const float corner = round ? std::min(t.screenRect.width, t.screenRect.height) / 2 : 13 * unit;
  const float step = 4 * unit;
  const float radius = std::max(step, std::round((corner + RingShape(unit, 0).gap) / step) * step);
  const RingShape shape(unit, radius);
  const int key = static_cast<int>(std::lround(unit * 100)) * 4096 + static_cast<int>(radius);
  if (rings_.size() > kMostRings) rings_.clear();
  std::shared_ptr<Texture>& ring = rings_[key];
  if (!ring) ring = MakeRing(shape);
  const float k = static_cast<float>(shape.corner());
  const float grow = shape.gap + shape.glow;
  const Rect r = Rect::MinMax(t.screenRect.xMin() - grow, t.screenRect.yMin() - grow,
                              t.screenRect.xMax() + grow, t.screenRect.yMax() + grow);
  // Corners meet in the middle of a target smaller than they are.
  const float kx = std::min(k, r.width / 2), ky = std::min(k, r.height / 2);
  const float xs[4] = {r.xMin(), r.xMin() + kx, r.xMax() - kx, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + ky, r.yMax() - ky, r.yMax()};
  const float src[4] = {0, k, k + 2, 2 * k + 2};
  const Mat4 toWorld = PixelsToWorld(*cam);
  // A widget's ring fades with it (a button group fading away).
  const float alpha = t.collider ? 1.0f : CanvasGroup::AlphaFor(t.object.get());
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1) continue;  // the empty middle
      QuadDraw q;
      q.texture = ring;
      q.source = Rect::MinMax(src[col], src[row], src[col + 1], src[row + 1]);
      q.local = Rect::MinMax(xs[col], ys[row], xs[col + 1], ys[row + 1]);
      q.matrix = toWorld;
      q.color = {1, 1, 1, alpha};
      list.AddQuad(std::move(q), t.sortingLayer, t.sortingOrder);
    }
  }
}

}  // namespace engine
