// Registration of the moving decorations.
#pragma once

// Registers Pulse and Confetti (once; later calls do nothing).
void RegisterMotionTypes();
