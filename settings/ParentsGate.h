// The parents' gate in front of the registration link: a multiplication that a young child
// cannot answer and an adult answers in a second, typed with number buttons. The right answer
// opens the portal (Settings::ButtonRegisterHandler); a wrong one or the close button only
// closes the gate.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Widgets.h"

namespace Tovana::Settings {

class ParentsGate final : public engine::Component {
 public:
  // The gate's panel (shown while the gate is open), the question and the digits typed so far.
  engine::Ref<engine::SceneObject> panel;
  engine::Ref<engine::Text> question;
  engine::Ref<engine::Text> answer;

  // Bound to the registration button: a new question, nothing typed yet.
  void Open();
  // Bound to the close button.
  void Close();
  // Bound to the number buttons (the argument is the digit). The answer has two digits; once
  // both are typed the gate closes, and opens the portal when they were right.
  void Digit(int digit);

  bool isOpen() const;
  // The product asked for (tests read it).
  int expected() const { return a_ * b_; }

  void OnCreate() override;
  static void Reflect(engine::TypeBuilder<ParentsGate>& t);

 private:
  int a_ = 0;
  int b_ = 0;
  std::string typed_;
};

}  // namespace Tovana::Settings
