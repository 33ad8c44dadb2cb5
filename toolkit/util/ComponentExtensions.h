// A delayed call of any function, run as a frame routine of a component.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace ComponentExtensions {

// Calls `methodDelegate` once, `time` seconds of game time from now, and returns at once (a
// delay of 0 calls it in a later frame, never within this call). The wait is a routine of
// `component`: it does not happen if the component's object is deactivated or destroyed first,
// and the component's StopAllRoutines cancels it. The handle can stop it too.
engine::RoutineHandle Invoke(engine::Component* component, std::function<void()> methodDelegate,
                             float time);

}  // namespace ComponentExtensions
