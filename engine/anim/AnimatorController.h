// Animator controllers: named states that play clips, what follows when a clip ends, and the
// named triggers that move between states; read from JSON (see FORMAT.md here).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationClip;

class AnimatorController final {
 public:
  struct State {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // null: an empty state, of length 0
    float speed = 1;                      // clip seconds per second of game time, 0 or more
    int next = -1;  // state entered when a non-looping clip ends; -1: hold the last pose
  };
  // From `from` (kAnyState: from every state, itself included) to `to` when `trigger` is set.
  struct Transition {
    int from = kAnyState;
    std::string trigger;
    int to = 0;
  };
  static constexpr int kAnyState = -1;

  // Reads a controller file; its clips load through the asset store. Null (with the reason in
  // *error) when the text is not a JSON object, names another type, or has no usable state; a
  // bad state or transition is logged as a content error naming the file and skipped.
  static std::shared_ptr<AnimatorController> Parse(std::string_view text, const std::string& path,
                                                   std::string* error = nullptr);

  const std::string& path() const { return path_; }
  const std::vector<State>& states() const { return states_; }
  // Tried in file order; the first whose trigger is set wins.
  const std::vector<Transition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }
  // The index of the state with this name, or -1.
  int FindState(std::string_view name) const;
  // Whether some transition listens to this trigger.
  bool HasTrigger(std::string_view trigger) const;

 private:
  std::string path_;
  std::vector<State> states_;
  // State index by name: a file may list many states, and each transition names two.
  std::map<std::string, int, std::less<>> stateIndex_;
  std::vector<Transition> transitions_;
  int defaultState_ = 0;
};

}  // namespace engine
