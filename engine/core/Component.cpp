// Components: enabled flag, routines, delayed calls and operations by name.
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Carries out what is asked of a component: flag changes go to the world once it is attached,
// routines go to the current scheduler. StartRoutine registers under the component itself, Invoke
// under the address of invokeKey_, which is why StopAllRoutines and CancelInvoke each end only
// their own set. A delayed call passes from Invoke through InvokeLater to CallOperation, which
// looks the name up again when the wait is over.
const std::string kUnregistered = "(unregistered component)";

// Keeps the count of a component's pending delayed calls right, also when the routine is
// stopped before it fires (its frame is destroyed, and this guard with it).
struct InvokeCounter {
  int* count;
  explicit InvokeCounter(int* c) : count(c) { ++*count; }
  ~InvokeCounter() { --*count; }
};

}  // namespace

Routine Component::InvokeLater(Component* self, std::string op, float delaySeconds) {
  // Held until CallOperation returns, so an operation run by Invoke still sees IsInvoking() true
  // for its own call.
  InvokeCounter guard(&self->pendingInvokes_);
  co_await WaitForSeconds(delaySeconds);
  self->CallOperation(op);
}

Transform& Component::transform() const { return object_->transform(); }

void Component::MarkChanged() const {
  // Before it is attached a component shows nothing yet.
  if (object_) object_->world().changes().Mark();
}

const TypeInfo* Component::type() const { return type_; }

// The result is a reference, so the fallback has to be a lasting object and not a temporary.
const std::string& Component::typeName() const { return type_ ? type_->name : kUnregistered; }

void Component::SetEnabled(bool e) {
  // Setting the same value again stops here, so the world is told of real changes only.
  if (e == enabled_) return;
  enabled_ = e;
  if (object_) object_->world().ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && !destroyPending_ && object_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine r) {
  return RoutineScheduler::Current().Start(this, std::move(r));
}

void Component::StopRoutine(RoutineHandle h) { RoutineScheduler::Current().Stop(h); }

void Component::StopAllRoutines() { RoutineScheduler::Current().StopAll(this); }

void Component::Invoke(std::string_view op, float delaySeconds) {
  if (!type_ || !type_->FindOperation(op)) {
    Log::Error(Format("Invoke: {0} has no operation '{1}'", typeName(), op));
    return;
  }
  // The name is copied into a string because the caller's view may be gone by the time the delay
  // ends.
  RoutineScheduler::Current().Start(&invokeKey_, InvokeLater(this, std::string(op), delaySeconds));
}

void Component::CancelInvoke() { RoutineScheduler::Current().StopAll(&invokeKey_); }

bool Component::IsInvoking() const { return pendingInvokes_ > 0; }

bool Component::CallOperation(std::string_view op) { return CallOperation(op, OpArg::None()); }

bool Component::CallOperation(std::string_view op, const OpArg& arg) {
  const OperationInfo* info = type_ ? type_->FindOperation(op) : nullptr;
  if (!info) {
    Log::Error(Format("{0} on '{1}' has no operation '{2}'", typeName(),
                      object_ ? object_->name() : "", op));
    return false;
  }
  const OpArg taken = ArgumentFor(*info, arg);
  // The kind is checked on what ArgumentFor returned, not on the caller's value; an operation
  // without an argument skips the check.
  if (info->arg != OpArg::Kind::None && taken.kind != info->arg) {
    Log::Error(Format("{0}.{1} called with a wrong argument", typeName(), op));
    return false;
  }
  info->call(type_->fromComponent(this), taken);
  return true;
}

}  // namespace engine
