// Registration of the user-interface types and of the font loader.
#include "engine/ui/Ui.h"

#include "engine/core/Assets.h"
#include "engine/draw/Font.h"

namespace engine {

void RegisterUiTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  // The strings are the names content files refer to, so changing one breaks files that use it.
  RegisterComponent<Canvas>("Canvas");
  RegisterComponent<UIRect>("UIRect");
  RegisterComponent<CanvasGroup>("CanvasGroup");
  RegisterComponent<Image>("Image");
  RegisterComponent<Text>("Text");
  RegisterComponent<Button>("Button");
  RegisterComponent<InputField>("InputField");
  RegisterRecord<EventTriggerEntry>("EventTriggerEntry");
  RegisterComponent<EventTrigger>("EventTrigger");
  RegisterComponent<BoxCollider2D>("BoxCollider2D");
  // The loader needs only the full path and the error slot. The result is handed on as a
  // shared_ptr<void>, which still destroys the font correctly.
  AssetStore::RegisterLoader<Font>(
      [](const std::string& full, const std::string&, const Json*,
         std::string* error) -> std::shared_ptr<void> { return Font::Load(full, error); });
}

}  // namespace engine
