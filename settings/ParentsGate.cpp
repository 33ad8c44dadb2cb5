// The parents' gate: a new multiplication on every opening, checked once two digits are typed.
#include "settings/ParentsGate.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "settings/Settings.h"

namespace Tovana::Settings {

namespace {
// Both factors from 6 to 9: every product has two digits and needs the times table.
constexpr int kLowest = 6;
// Products run from 6 × 6 = 36 to 9 × 9 = 81. A factor of 10 could give 100, which the two-digit
// check in Digit could never match.
constexpr int kHighest = 9;
}  // namespace

void ParentsGate::OnCreate() {
  if (engine::SceneObject* p = panel.get()) p->SetActive(false);
}

// The panel's own active flag is the only record of the state; without a panel the gate counts as
// closed and Digit ignores input.
bool ParentsGate::isOpen() const {
  engine::SceneObject* p = panel.get();
  return p && p->activeSelf();
}

void ParentsGate::Open() {
  // The + 1 is there because Range leaves out its upper end.
  a_ = engine::Random::Range(kLowest, kHighest + 1);
  b_ = engine::Random::Range(kLowest, kHighest + 1);
  typed_.clear();
  if (engine::Text* q = question.get())
    q->SetText("Pro rodiče: kolik je " + std::to_string(a_) + " × " + std::to_string(b_) + "?");
  if (engine::Text* t = answer.get()) t->SetText("");
  if (engine::SceneObject* p = panel.get()) p->SetActive(true);
}

void ParentsGate::Close() {
  typed_.clear();
  if (engine::SceneObject* p = panel.get()) p->SetActive(false);
}

void ParentsGate::Digit(int digit) {
  if (!isOpen() || digit < 0 || digit > 9) return;
  typed_ += static_cast<char>('0' + digit);
  if (engine::Text* t = answer.get()) t->SetText(typed_);
  if (typed_.size() < 2) return;
  // For 7 × 8, typing 5 then 6 gives 5 * 10 + 6 = 56, which passes. The result is taken before
  // Close, which empties typed_.
  const bool passed = (typed_[0] - '0') * 10 + (typed_[1] - '0') == expected();
  Close();
  if (passed)
    if (Settings* s = Settings::instance.get()) s->ButtonRegisterHandler();
}

// Only the panel is required; the code above skips a missing question or answer text.
void ParentsGate::Reflect(engine::TypeBuilder<ParentsGate>& t) {
  t.Field("panel", &ParentsGate::panel)
      .Required()
      .Field("question", &ParentsGate::question)
      .Field("answer", &ParentsGate::answer)
      .Op("Open", &ParentsGate::Open)
      .Op("Close", &ParentsGate::Close)
      .Op("Digit", &ParentsGate::Digit);
}

}  // namespace Tovana::Settings
