// The page's canvas with a WebGL 1 context, its events turned into the engine's input, and the
// browser's animation frames as the main loop.
#include "engine/backend/web/WebCanvas.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/backend/web/WebServices.h"
#include "engine/core/Log.h"

// clang-format off
// Whether one of the page's own controls (a text field, a button of a form) has the keyboard:
// its keys are the page's then, not the game's.
EM_JS(int, pairs_js_page_control_focused, (), {
  var a = typeof document != 'undefined' ? document.activeElement : null;
  if (!a) return 0;
  return /^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(a.tagName) || a.isContentEditable ? 1 : 0;
});
// clang-format on

namespace engine::web {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The page names keys by what they do ("Escape", "ArrowLeft"), whatever the keyboard's layout.
bool MapKey(std::string_view key, Key& out) {
  struct Named {
    std::string_view name;
    Key key;
  };
  static constexpr Named kKeys[] = {
      {"Escape", Key::Escape},    {"GoBack", Key::Escape}, {"BrowserBack", Key::Escape},
      {" ", Key::Space},          {"Enter", Key::Return},  {"Backspace", Key::Backspace},
      {"Delete", Key::Delete},    {"Tab", Key::Tab},       {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},    {"ArrowDown", Key::Down},
      {"Home", Key::Home},        {"End", Key::End},
  };
  for (const Named& n : kKeys) {
    if (n.name == key) {
      out = n.key;
      return true;
    }
  }
  return false;
}

// One character the key types, or "" for a key that names an action ("Shift", "F5").
std::string_view TypedText(const EmscriptenKeyboardEvent& e) {
  if (e.ctrlKey || e.metaKey || e.altKey) return {};
  std::string_view key(e.key);
  if (key.empty()) return {};
  // A single UTF-8 character: its first byte tells how many bytes follow.
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  if (key.size() != length || (length == 1 && lead < 0x20)) return {};
  return key;
}

int ButtonIndex(unsigned short domButton) {
  // The page counts 0 primary, 1 middle, 2 secondary; the engine 0 primary, 1 secondary, 2 middle.
  switch (domButton) {
    case 0:
      return 0;
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

// The page's callbacks. Each returns EM_TRUE for an event it used, which keeps the page from
// acting on it too: a touch would otherwise also arrive as a mouse press, Backspace would go
// back a page, Space would scroll.
struct WebCanvas::Listeners {
  static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto* c = static_cast<WebCanvas*>(data);
    c->pointer_ =
        c->ToPixels(static_cast<double>(e->targetX) + 0.5, static_cast<double>(e->targetY) + 0.5);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      c->pending_.pointerMoved = true;
      return EM_FALSE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
      // A button held as the pointer leaves the canvas is let go there: its release would
      // happen outside, where the canvas hears nothing.
      for (int i = 0; i < 3; ++i) {
        if (!c->buttonHeld_[i]) continue;
        c->buttonHeld_[i] = false;
        c->pending_.buttons.push_back({i, false, c->pointer_});
      }
      return EM_FALSE;
    }
    const int b = ButtonIndex(e->button);
    if (b < 0) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (c->buttonHeld_[b] == down) return EM_TRUE;  // the press began outside the canvas
    c->buttonHeld_[b] = down;
    c->pending_.buttons.push_back({b, down, c->pointer_});
    return EM_TRUE;
  }

  static EM_BOOL Touch(int type, const EmscriptenTouchEvent* e, void* data) {
    auto* c = static_cast<WebCanvas*>(data);
    TouchPhase phase = TouchPhase::Moved;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) phase = TouchPhase::Began;
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) phase = TouchPhase::Ended;
    if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) phase = TouchPhase::Canceled;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      c->OnTouch(phase, t.identifier,
                 c->ToPixels(static_cast<double>(t.targetX), static_cast<double>(t.targetY)));
    }
    return EM_TRUE;
  }

  static EM_BOOL KeyEvent(int type, const EmscriptenKeyboardEvent* e, void* data) {
    auto* c = static_cast<WebCanvas*>(data);
    if (pairs_js_page_control_focused()) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    std::string_view text = down ? TypedText(*e) : std::string_view{};
    if (c->textInput_ && !text.empty()) c->pending_.text += text;
    Key k;
    if (!MapKey(e->key, k)) return c->textInput_ && !text.empty() ? EM_TRUE : EM_FALSE;
    if (!e->repeat) c->pending_.keys.push_back({k, down});  // holding a key is one press
    return EM_TRUE;
  }
};

std::unique_ptr<WebCanvas> WebCanvas::Create(const Options& options, std::string* error) {
  std::unique_ptr<WebCanvas> c(new WebCanvas());
  c->options_ = options;
  // Under node (a --headless run has no page) the page's functions would fail on a missing
  // document.
  if (!EM_ASM_INT({ return typeof document != 'undefined'; })) {
    SetError(error, "there is no page: the program runs outside a browser");
    return nullptr;
  }
  const char* target = c->options_.selector.c_str();
  double cssW = 0, cssH = 0;
  if (emscripten_get_element_css_size(target, &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) {
    SetError(error, "the page has no canvas '" + options.selector + "'");
    return nullptr;
  }

  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 1;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;  // the game covers the whole canvas; the page never shows through
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  // The canvas keeps its pixels from one frame to the next, so a frame repaints only what
  // changed (it is cleared only when its size changes, which the renderer sees).
  attributes.preserveDrawingBuffer = EM_TRUE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(target, &attributes);
  if (context <= 0) {
    SetError(error, "the browser gives the canvas no WebGL 1 context");
    return nullptr;
  }
  c->context_ = context;
  emscripten_webgl_make_context_current(context);
  c->UpdateSize();

  std::string rendererError;
  c->renderer_ = GlRenderer::Create(&rendererError);
  if (!c->renderer_) {
    SetError(error, "the renderer cannot start: " + rendererError);
    return nullptr;
  }
  auto glString = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "?");
  };
  c->glDescription_ = glString(GL_VERSION) + " on " + glString(GL_RENDERER);

  void* self = c.get();
  emscripten_set_mousedown_callback(target, self, EM_TRUE, &Listeners::Mouse);
  emscripten_set_mouseup_callback(target, self, EM_TRUE, &Listeners::Mouse);
  emscripten_set_mousemove_callback(target, self, EM_TRUE, &Listeners::Mouse);
  emscripten_set_mouseleave_callback(target, self, EM_TRUE, &Listeners::Mouse);
  emscripten_set_touchstart_callback(target, self, EM_TRUE, &Listeners::Touch);
  emscripten_set_touchmove_callback(target, self, EM_TRUE, &Listeners::Touch);
  emscripten_set_touchend_callback(target, self, EM_TRUE, &Listeners::Touch);
  emscripten_set_touchcancel_callback(target, self, EM_TRUE, &Listeners::Touch);
  // Keys go to the page as a whole: a canvas has no keyboard focus of its own.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                  &Listeners::KeyEvent);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                &Listeners::KeyEvent);
  return c;
}

WebCanvas::~WebCanvas() {
  emscripten_html5_remove_all_event_listeners();
  renderer_.reset();  // its GL objects go while its context is current
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebCanvas::UpdateSize() {
  const char* target = options_.selector.c_str();
  double w = 0, h = 0;
  emscripten_get_element_css_size(target, &w, &h);
  cssWidth_ = std::max(w, 1.0);
  cssHeight_ = std::max(h, 1.0);
  // Sharp on high-density screens: one buffer pixel per device pixel.
  const double ratio = std::max(emscripten_get_device_pixel_ratio(), 1.0);
  const int pxW = std::max(static_cast<int>(std::lround(cssWidth_ * ratio)), 1);
  const int pxH = std::max(static_cast<int>(std::lround(cssHeight_ * ratio)), 1);
  if (pxW != widthPx_ || pxH != heightPx_) {
    emscripten_set_canvas_element_size(target, pxW, pxH);
    widthPx_ = pxW;
    heightPx_ = pxH;
  }
}

Vec2 WebCanvas::ToPixels(double cssX, double cssY) const {
  // The page counts CSS pixels from the top-left; the renderer buffer pixels from the bottom-left.
  const double sx = static_cast<double>(widthPx_) / cssWidth_;
  const double sy = static_cast<double>(heightPx_) / cssHeight_;
  return {static_cast<float>(cssX * sx), static_cast<float>(heightPx_ - cssY * sy)};
}

Vec2 WebCanvas::ToCssPixels(Vec2 p) const {
  const double sx = cssWidth_ / static_cast<double>(widthPx_);
  const double sy = cssHeight_ / static_cast<double>(heightPx_);
  return {static_cast<float>(p.x * sx), static_cast<float>((heightPx_ - p.y) * sy)};
}

void WebCanvas::OnTouch(TouchPhase phase, long pageId, Vec2 p) {
  if (phase == TouchPhase::Began) {
    touches_.Down(pageId, p);
  } else if (phase == TouchPhase::Moved) {
    touches_.Move(pageId, p);
  } else {
    touches_.Lift(pageId, p, phase);
  }
}

HostEvents WebCanvas::Poll(InputFrame& f) {
  // What the callbacks gathered since the last poll becomes this frame's input.
  f.keys = std::move(pending_.keys);
  f.buttons = std::move(pending_.buttons);
  f.text = std::move(pending_.text);
  f.pointerMoved = pending_.pointerMoved;
  f.pointerPosition = pointer_;
  f.touches.clear();
  touches_.AppendTo(f.touches);
  pending_ = InputFrame{};
  touches_.NextFrame();

  const int oldW = widthPx_, oldH = heightPx_;
  UpdateSize();
  HostEvents events;
  events.resized = widthPx_ != oldW || heightPx_ != oldH;
  events.widthPx = widthPx_;
  events.heightPx = heightPx_;
  EmscriptenVisibilityChangeEvent visibility;
  events.hidden = emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
                  visibility.hidden;
  const bool lost = emscripten_is_webgl_context_lost(context_);
  if (lost && !contextLost_) {
    Log::Warning("The browser took the game's WebGL context away; nothing is drawn from now on.");
  }
  contextLost_ = lost;
  // The page's calls and the browser's answers come between frames; on a still screen nothing
  // else would step the frame that delivers them (it is drawn again, at the cost of one picture).
  if (TakePageWork()) events.redrawNeeded = true;
  return events;
}

void WebCanvas::Draw(const DrawList& list) {
  if (contextLost_) return;
  renderer_->SetTargetAge(1);
  renderer_->Draw(list, widthPx_, heightPx_);
}

void WebCanvas::Present() { glFlush(); }

bool WebCanvas::Screenshot(const std::string&, std::string* error) {
  if (error) *error = "the browser build writes no pictures";
  return false;
}

void RunMainLoop(std::function<std::optional<int>()> frame) {
  // The browser's callback takes no closure: the frame waits here for it.
  static std::function<std::optional<int>()> current;
  current = std::move(frame);
  emscripten_set_main_loop(
      [] {
        std::optional<int> exitCode = current();
        if (!exitCode) return;
        emscripten_cancel_main_loop();
        emscripten_force_exit(*exitCode);
      },
      0, EM_TRUE);
  // With an endless loop asked for, the call hands control to the browser and never comes back.
  __builtin_unreachable();
}

}  // namespace engine::web
