// The base of the screen controllers.
#include "game/Context.h"

// The operation is bound through the pure virtual declaration, so a scene event that calls it runs
// the override of the controller actually attached.
void Context::Reflect(engine::TypeBuilder<Context>& t) {
  t.Field("gameConfig", &Context::gameConfig)
      .Required()
      .Field("screenFader", &Context::screenFader)
      .Required()
      .Op("AndroidBackButtonDown", &Context::AndroidBackButtonDown)
      .Order(kExecutionOrder);
}

void RegisterContextTypes() {
  RegisterGameConfigTypes();
  KopLib::ScreenFader::RegisterScreenFaderTypes();
  engine::RegisterComponent<Context>("Context");
}
