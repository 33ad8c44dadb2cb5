// A headless engine for the toolkit's tests: a fresh world and temporary content folder per
// test, fixed 60 Hz frames, the recording audio device, and small clips and WAV files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/backend/headless/Headless.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

namespace toolkittest {

// A silent clip of the given length (8 kHz mono).
inline std::shared_ptr<engine::AudioClip> MakeClip(const std::string& name, double seconds) {
  auto frames = static_cast<size_t>(seconds * 8000);
  return std::make_shared<engine::AudioClip>(name, 8000, 1, std::vector<std::int16_t>(frames, 0));
}

// The bytes of a 16-bit mono PCM WAV file of silence.
inline std::string WavBytes(double seconds, int rate = 8000) {
  auto frames = static_cast<std::uint32_t>(seconds * rate);
  std::uint32_t dataSize = frames * 2;
  std::string out;
  auto u32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&out](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(36 + dataSize);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(dataSize);
  out.append(dataSize, '\0');
  return out;
}

class HeadlessScene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::SetSize(1280, 720);
    engine::Application::SetPlatform(engine::Platform::Desktop);
  }
  void TearDown() override {
    backend_.reset();
    engine_.reset();
    engine::Screen::SetSize(1280, 720);
    engine::Application::SetPlatform(engine::Platform::Desktop);
  }

  // Starts the engine with these scenes in the build list (content files go in `content`).
  // A second Start replaces the engine: the old one goes first, since each installs itself as
  // the current one while it lives.
  void Start(std::vector<std::string> scenes = {}) {
    backend_.reset();
    engine_.reset();
    engine::Engine::Options o;
    o.contentDir = content.dir();
    o.buildList = std::move(scenes);
    engine_ = std::make_unique<engine::Engine>(o);
    engine_->SetAudioDevice(std::make_unique<engine::RecordingAudioDevice>(
        engine::RecordingAudioDevice::kStandardRecord));
    backend_ = std::make_unique<engine::HeadlessBackend>(*engine_);
  }

  engine::Engine& engine() { return *engine_; }
  engine::HeadlessBackend& backend() { return *backend_; }
  engine::World& world() { return engine_->world(); }
  engine::RecordingAudioDevice& audio() {
    return static_cast<engine::RecordingAudioDevice&>(engine_->audio());
  }

  void Frame() { backend_->Step(); }
  void Frames(int n) { backend_->RunFrames(n); }
  // Loads a scene by name and runs the frame in which it replaces the current one.
  void LoadScene(const std::string& name) {
    world().scenes().Load(name);
    Frame();
  }
  engine::SceneObject* Find(const std::string& name) const {
    for (const auto& o : engine_->world().objects())
      if (o->name() == name && !o->destroyPending()) return o.get();
    return nullptr;
  }

  testsupport::TempContent content;

 private:
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::HeadlessBackend> backend_;
};

}  // namespace toolkittest
