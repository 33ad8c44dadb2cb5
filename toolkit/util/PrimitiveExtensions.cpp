// Random signs and coin flips drawn from the shared generator.
#include "toolkit/util/PrimitiveExtensions.h"

#include "engine/core/Random.h"

namespace PrimitiveExtensions {

int RandomSign() { return 2 * engine::Random::Range(0, 2) - 1; }

bool RandomBool() { return engine::Random::Value() > 0.5f; }

int RandomizeSign(int i) { return i * RandomSign(); }

float RandomizeSign(float f) { return f * static_cast<float>(RandomSign()); }

bool Randomize(bool /*ignored*/) { return RandomBool(); }

}  // namespace PrimitiveExtensions
