// Reading animator controllers from JSON: states, the default state and trigger transitions.
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/anim/AnimationClip.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// The word that stands for every state in a transition's "from".
constexpr std::string_view kAny = "any";

using codec::AsFloat;

// True only for a string that is present and not empty. Parse relies on this before it reads the
// key with [] from a const Json, which requires the key to exist.
bool IsText(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

// The result is an index into the states, or -1, which callers test for as "no such state".
int AnimatorController::FindState(std::string_view name) const {
  auto it = stateIndex_.find(name);
  return it == stateIndex_.end() ? -1 : it->second;
}

// Tells whether some transition uses the trigger, not whether one leads out of the current state.
bool AnimatorController::HasTrigger(std::string_view trigger) const {
  for (const Transition& t : transitions_)
    if (t.trigger == trigger) return true;
  return false;
}

// Null is returned only when the file cannot be read as a controller, has no list of states or
// yields no usable state. Smaller mistakes are reported through ctx and cost just the entry or the
// value concerned.
std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text,
                                                              const std::string& path,
                                                              std::string* error) {
  Json j;
  if (!ParseAssetFile(text, "AnimatorController", j, error)) return nullptr;
  auto c = std::make_shared<AnimatorController>();
  c->path_ = path;
  LoadContext ctx(path);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "type" && it.key() != "states" && it.key() != "default" &&
        it.key() != "transitions") {
      FieldScope s(ctx, it.key());
      ctx.Error("unknown key (type, states, default or transitions)");
    }

  // States first, with their names, so that "next" may name a later state.
  auto states = j.find("states");
  if (states == j.end() || !states->is_array()) {
    if (error) *error = "a controller needs \"states\": [{\"name\": ..., \"clip\": ...}, ...]";
    return nullptr;
  }
  // Runs parallel to states_. Skipped states shift the numbering: if states[1] is bad, states[2]
  // gets index 1, yet errors about its "next" must still say states[2]. The pointers lead into j,
  // which stays unchanged until Parse returns.
  std::vector<std::pair<size_t, const Json*>> stateJson;  // file index and text of each state
  for (size_t i = 0; i < states->size(); ++i) {
    const Json& s = (*states)[i];
    FieldScope scope(ctx, "states[" + std::to_string(i) + "]");
    if (!s.is_object() || !IsText(s, "name")) {
      ctx.Error("expected a state {\"name\": \"Name\", \"clip\": \"anim/file.json\"}");
      continue;
    }
    State st;
    st.name = s["name"].get<std::string>();
    // With such a state, a transition from "any" would be ambiguous.
    if (st.name == kAny) {
      ctx.Error("\"any\" stands for every state in transitions and cannot name one");
      continue;
    }
    // The first state of a name wins, so the index of a name never changes once given.
    if (c->FindState(st.name) >= 0) {
      ctx.Error("a second state named '" + st.name + "'");
      continue;
    }
    // A bad speed or an unknown key is reported, but the state stays, with its initial speed.
    for (auto it = s.begin(); it != s.end(); ++it) {
      FieldScope field(ctx, it.key());
      // "next" waits for the second pass, when the names of all states are known.
      if (it.key() == "name" || it.key() == "next") continue;
      if (it.key() == "clip") {
        codec::Read(it.value(), st.clip, ctx);  // null: an empty state
      } else if (it.key() == "speed") {
        // 0 is allowed and makes the state's clock stand still; a negative speed would run it
        // below 0.
        if (auto f = AsFloat(it.value()); f && *f >= 0)
          st.speed = *f;
        else
          ctx.Error("expected a speed of 0 or more");
      } else {
        ctx.Error("unknown key (name, clip, speed or next)");
      }
    }
    // The current size is the index the state is about to get, and its name has to be copied
    // before the state is moved away on the next line.
    c->stateIndex_.emplace(st.name, static_cast<int>(c->states_.size()));
    c->states_.push_back(std::move(st));
    stateJson.emplace_back(i, &s);
  }
  // Playback enters the default state without checking the index, so there must be a state for it
  // to name.
  if (c->states_.empty()) {
    if (error) *error = "a controller needs at least one state";
    return nullptr;
  }
  for (size_t i = 0; i < c->states_.size(); ++i) {
    const Json& s = *stateJson[i].second;
    auto next = s.find("next");
    // An explicit null means the same as leaving "next" out: the state has no follower.
    if (next == s.end() || next->is_null()) continue;
    FieldScope scope(ctx, "states[" + std::to_string(stateJson[i].first) + "]");
    FieldScope field(ctx, "next");
    int target = next->is_string() ? c->FindState(next->get_ref<const std::string&>()) : -1;
    if (target < 0)
      ctx.Error("expected the name of a state of this controller");
    else
      c->states_[i].next = target;
  }

  // A bad default does not fail the file; defaultState_ just keeps its initial value.
  if (auto d = j.find("default"); d != j.end()) {
    FieldScope scope(ctx, "default");
    int target = d->is_string() ? c->FindState(d->get_ref<const std::string&>()) : -1;
    if (target < 0)
      ctx.Error("expected the name of a state of this controller; the first is used");
    else
      c->defaultState_ = target;
  }

  if (auto ts = j.find("transitions"); ts != j.end()) {
    // The controller still loads, only without transitions.
    if (!ts->is_array()) {
      FieldScope scope(ctx, "transitions");
      ctx.Error("expected a list of transitions {\"from\", \"trigger\", \"to\"}");
    } else {
      for (size_t i = 0; i < ts->size(); ++i) {
        const Json& t = (*ts)[i];
        FieldScope scope(ctx, "transitions[" + std::to_string(i) + "]");
        if (!t.is_object() || !IsText(t, "trigger") || !IsText(t, "to")) {
          ctx.Error("expected a transition {\"from\": \"State\" or \"any\", \"trigger\", \"to\"}");
          continue;
        }
        Transition tr;
        tr.trigger = t["trigger"].get<std::string>();
        tr.to = c->FindState(t["to"].get_ref<const std::string&>());
        if (tr.to < 0) {
          ctx.Error("\"to\" names no state of this controller");
          continue;
        }
        // A missing "from" and the word "any" both leave tr.from at its initial value, so they
        // mean the same.
        if (auto from = t.find("from"); from != t.end()) {
          if (!from->is_string()) {
            ctx.Error("\"from\" is the name of a state, or \"any\"");
            continue;
          }
          const std::string& name = from->get_ref<const std::string&>();
          if (name != kAny) {
            tr.from = c->FindState(name);
            if (tr.from < 0) {
              ctx.Error("\"from\" names no state of this controller");
              continue;
            }
          }
        }
        // Unknown keys are looked for only once the transition is known to be usable, and do not
        // cost it its place.
        for (auto it = t.begin(); it != t.end(); ++it)
          if (it.key() != "from" && it.key() != "trigger" && it.key() != "to") {
            FieldScope field(ctx, it.key());
            ctx.Error("unknown key (from, trigger or to)");
          }
        // File order is kept because it decides priority: Update takes the first transition that
        // matches.
        c->transitions_.push_back(std::move(tr));
      }
    }
  }
  return c;
}

}  // namespace engine
