// Registration of the moving decorations.
#include "toolkit/motion/MotionTypes.h"

#include "toolkit/motion/Confetti.h"
#include "toolkit/motion/Pulse.h"

void RegisterMotionTypes() {
  engine::RegisterComponent<Pulse>("Pulse");
  engine::RegisterComponent<Confetti>("Confetti");
}
