// Components: behaviours attached to scene objects, with the lifecycle written down in
// LIFECYCLE.md beside this file (creation, shown/hidden, first frame, every frame, destroyed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class SceneObject;
class Transform;
struct TypeInfo;
struct OpArg;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject* object() const { return object_; }
  Transform& transform() const;
  // The registered type (name, fields, operations, execution order); null for an unregistered
  // type, which then runs at order 0.
  const TypeInfo* type() const;
  const std::string& typeName() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;
  bool destroyPending() const { return destroyPending_; }
  // Tells the frame that something this component shows has changed, so the next frame is
  // drawn (setters do it; code that changes a plain field, like a camera's size, calls it).
  void MarkChanged() const;

  // Lifecycle, called by the world; see LIFECYCLE.md.
  virtual void OnCreate() {}
  virtual void OnShow() {}
  virtual void OnHide() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnDestroyed() {}

  // Starts a frame routine owned by this component: its first step has already run (the call
  // that made `r` ran it); it ends with the component's destruction or its object's
  // deactivation.
  RoutineHandle StartRoutine(Routine r);
  void StopRoutine(RoutineHandle h);
  // Ends every routine of this component (delayed calls by name are separate: CancelInvoke).
  void StopAllRoutines();

  // Calls the operation registered under `op` after `delaySeconds` of game time (never within
  // this call, even for 0).
  void Invoke(std::string_view op, float delaySeconds);
  // Cancels every pending delayed call of this component.
  void CancelInvoke();
  bool IsInvoking() const;

  // Calls a registered operation by name. Returns false (and logs) when the type has no such
  // operation or the argument does not fit.
  bool CallOperation(std::string_view op);
  bool CallOperation(std::string_view op, const OpArg& arg);

  template <class T>
  T* GetComponent() const;

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool shown_ = false;
  bool destroyPending_ = false;
  bool inStartQueue_ = false;
  std::uint64_t creationIndex_ = 0;
  static Routine InvokeLater(Component* self, std::string op, float delaySeconds);
  int pendingInvokes_ = 0;
  // Owner key of the delayed calls, so that CancelInvoke leaves other routines alone.
  char invokeKey_ = 0;
};

}  // namespace engine
