// The headless backend.
#include "engine/backend/headless/Headless.h"

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/services/Services.h"

namespace engine {

namespace {
// Runs the engine without a window, on input scripted by the caller. Calls such as Tap and
// PressKey write into a queue of input frames whose front is the next one; Step runs one loop
// frame, and Poll takes one queued frame per call. Requests to go to the background only raise a
// counter in the backend, reached by pointer through the app control and its activities.
class HeadlessActivity final : public AppActivity {
 public:
  explicit HeadlessActivity(int* counter) : counter_(counter) {}
  bool MoveTaskToBack(bool, std::string*) override {
    ++*counter_;
    Log::Info("Application moved to the background.");
    return true;
  }

 private:
  int* counter_;
};

class HeadlessAppControl final : public AppControl {
 public:
  explicit HeadlessAppControl(int* counter) : counter_(counter) {}
  std::unique_ptr<AppActivity> CurrentActivity(std::string*) override {
    return std::make_unique<HeadlessActivity>(counter_);
  }

 private:
  int* counter_;
};
}  // namespace

HeadlessBackend::HeadlessBackend(Engine& engine, long frameLimit)
    : engine_(engine), loop_(engine, *this, {true, frameLimit}) {
  engine_.services().SetAppControl(std::make_unique<HeadlessAppControl>(&backgroundRequests_));
}

// The app control points at this backend's counter, so it must leave the services before the
// counter goes.
HeadlessBackend::~HeadlessBackend() { engine_.services().SetAppControl(nullptr); }

// Offset 0 is the next frame to be polled; missing frames are added empty, so At(1) on an empty
// queue makes two.
InputFrame& HeadlessBackend::At(size_t offset) {
  while (queued_.size() <= offset) queued_.emplace_back();
  return queued_[offset];
}

// Press and release fall in consecutive frames, so the button is held across a frame boundary. Two
// taps without a Step between them share the same two frames.
void HeadlessBackend::Tap(Vec2 px) {
  At(0).buttons.push_back({0, true, px});
  At(1).buttons.push_back({0, false, px});
}

void HeadlessBackend::TapWorld(Vec3 world) {
  Camera* cam = Camera::main();
  if (!cam) {
    Log::Warning("TapWorld: there is no camera.");
    return;
  }
  // The point is projected now, so a camera that moves before the frame runs doesn't shift the
  // tap.
  Tap(cam->WorldToScreenPoint(world));
}

void HeadlessBackend::Press(Vec2 px) { At(0).buttons.push_back({0, true, px}); }
void HeadlessBackend::Release(Vec2 px) { At(0).buttons.push_back({0, false, px}); }

void HeadlessBackend::MovePointer(Vec2 px) {
  At(0).pointerMoved = true;
  At(0).pointerPosition = px;
}

void HeadlessBackend::PressKey(Key key) {
  At(0).keys.push_back({key, true});
  At(1).keys.push_back({key, false});
}

void HeadlessBackend::KeyDown(Key key) { At(0).keys.push_back({key, true}); }
void HeadlessBackend::KeyUp(Key key) { At(0).keys.push_back({key, false}); }
void HeadlessBackend::Type(const std::string& utf8) { At(0).text += utf8; }
void HeadlessBackend::Touch(int id, Vec2 px, TouchPhase phase) {
  At(0).touches.push_back({id, px, phase});
}

HostEvents HeadlessBackend::Poll(InputFrame& input) {
  input = InputFrame{};
  if (!queued_.empty()) {
    input = std::move(queued_.front());
    queued_.pop_front();
  }
  // Runs after the queued input is taken, so the source can add to it or change it.
  if (source_) source_(input);
  HostEvents events;
  events.widthPx = Screen::width();
  events.heightPx = Screen::height();
  return events;
}

bool HeadlessBackend::Screenshot(const std::string& path, std::string* error) {
  if (error) *error = Format("{0}: a run without a window draws no pictures", path);
  return false;
}

void HeadlessBackend::Step() { loop_.RunFrame(); }

void HeadlessBackend::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Step();
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Step();
  }
  // Checks once more after the last step: with maxFrames 3, up to four checks around three steps.
  return done();
}

}  // namespace engine
