// Colour helpers: alpha changes, a see-through white and a pastel shift through HSV.
#include "toolkit/util/ColorExtensions.h"

#include <algorithm>
#include <cmath>

namespace ColorExtensions {

using engine::Color;

Color ClearWhite() { return {1, 1, 1, 0}; }

Color WithAlpha(Color color, float alpha) { return {color.r, color.g, color.b, alpha}; }

Color Transparent(Color color) { return WithAlpha(color, 0); }

Color Translucent(Color color) { return WithAlpha(color, 0.5f); }

Color Opaque(Color color) { return WithAlpha(color, 1); }

Color HalveAlpha(Color color) { return WithAlpha(color, color.a * 0.5f); }

Hsv RgbToHsv(Color color) {
  float max = std::max({color.r, color.g, color.b});
  float min = std::min({color.r, color.g, color.b});
  float chroma = max - min;
  Hsv out;
  out.v = max;
  // Black has no saturation and grey no hue; both would otherwise divide by zero.
  out.s = max != 0 ? chroma / max : 0;
  if (chroma == 0) return out;
  float sector;  // hue in sixths of the circle, in (-1, 5]
  if (max == color.r) {
    sector = (color.g - color.b) / chroma;
  } else if (max == color.g) {
    sector = 2 + (color.b - color.r) / chroma;
  } else {
    sector = 4 + (color.r - color.g) / chroma;
  }
  out.h = sector / 6;
  if (out.h < 0) out.h += 1;
  return out;
}

Color HsvToRgb(Hsv hsv) {
  float h6 = (hsv.h - std::floor(hsv.h)) * 6;  // wrap the hue into [0, 1) first
  if (!std::isfinite(h6)) h6 = 0;              // a hue of NaN or infinity must not pick a case
  float sector = std::floor(h6);
  float f = h6 - sector;
  float v = hsv.v, s = hsv.s;
  float p = v * (1 - s);
  float q = v * (1 - s * f);
  float t = v * (1 - s * (1 - f));
  switch (static_cast<int>(sector)) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};  // 5, and 6 when rounding lifts a hue just below 1 to 6
  }
}

Color Pastelize(Color color, float effectAmount) {
  Hsv hsv = RgbToHsv(color);
  hsv.s -= effectAmount;
  hsv.v += effectAmount;
  return WithAlpha(HsvToRgb(hsv), color.a);
}

}  // namespace ColorExtensions
