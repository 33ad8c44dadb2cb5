// Random signs and coin flips drawn from the shared generator.
#pragma once

namespace PrimitiveExtensions {

// -1 or +1 with equal chance; never 0.
int RandomSign();
// True when a uniform draw from [0, 1] is strictly above 0.5 (so very slightly less than half
// the time, as 0.5 itself counts as false).
bool RandomBool();

int RandomizeSign(int i);
float RandomizeSign(float f);
// The argument is ignored: the result is a fresh RandomBool().
bool Randomize(bool ignored);

}  // namespace PrimitiveExtensions
