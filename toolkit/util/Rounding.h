// Rounding to the nearest integer with ties to the even neighbour, as the screen-ratio queries and
// the vector rounding helpers both expect.
#pragma once

namespace Rounding {

// The nearest integer, a tie (exactly .5) going to the even neighbour; values too large to
// have a fraction, and NaN, come back as they are. Exact for every float passed as a double.
constexpr double RoundHalfToEven(double x) {
  if (!(x == x) || x >= 4.5e15 || x <= -4.5e15) return x;
  auto whole = static_cast<double>(static_cast<long long>(x));
  if (whole > x) whole -= 1;  // floor
  double fraction = x - whole;
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return static_cast<long long>(whole) % 2 == 0 ? whole : whole + 1;
}

}  // namespace Rounding
