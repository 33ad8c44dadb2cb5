// Screen aspect-ratio queries.
#include "toolkit/viewport/ScreenRatioTools.h"

#include "engine/core/Screen.h"

// Divides in float, widens to double and rounds to tenths, so 1366 x 768 gives 1.8.
float ScreenRatioTools::ScreenRatio() {
  float ratio =
      static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  return ScreenRatioRounding::RoundToOneDecimal(static_cast<double>(ratio));
}
