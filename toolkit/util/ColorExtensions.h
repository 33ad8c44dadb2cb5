// Colour helpers: alpha changes, a see-through white and a pastel shift through HSV.
#pragma once

#include "engine/core/Math.h"

namespace ColorExtensions {

// Hue, saturation and value, each nominally 0 to 1 (hue 0 is red and wraps at 1).
struct Hsv {
  float h = 0, s = 0, v = 0;
};

// Red, green and blue 1, alpha 0: fading it in from nothing reveals white, not grey.
engine::Color ClearWhite();

engine::Color WithAlpha(engine::Color color, float alpha);
engine::Color Transparent(engine::Color color);
engine::Color Translucent(engine::Color color);
engine::Color Opaque(engine::Color color);
engine::Color HalveAlpha(engine::Color color);

// The standard conversions between RGB and HSV. Neither clamps: HsvToRgb of a value above 1,
// or of a negative saturation, gives components above 1.
Hsv RgbToHsv(engine::Color color);
engine::Color HsvToRgb(Hsv hsv);

// Lowers the saturation and raises the value by effectAmount, keeping hue and alpha. Not
// clamped, so a bright colour comes out with components above 1.
engine::Color Pastelize(engine::Color color, float effectAmount);

}  // namespace ColorExtensions
