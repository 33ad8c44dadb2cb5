// Base of everything that lives in a scene, and Ref<T>, the weak handle that reads as none once
// its target has been destroyed.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

namespace engine {

// Shared by an object and every Ref to it; the object clears it when it is destroyed.
struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>()) {}
  virtual ~Object() { life_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<LifeToken>& life() const { return life_; }
  bool alive() const { return life_->alive; }

 private:
  std::shared_ptr<LifeToken> life_;
};

class Transform;
const std::shared_ptr<LifeToken>& LifeOf(const Transform* t);
inline const std::shared_ptr<LifeToken>& LifeOf(const Object* o) { return o->life(); }

// A weak reference to an object (or to something that lives exactly as long as one, such as a
// transform or an interface of a component). It never dangles: once the target is destroyed it
// compares equal to nullptr and get() returns nullptr.
template <class T>
class Ref final {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit on purpose, like assigning a pointer
    if (p) {
      ptr_ = p;
      life_ = LifeOf(p);
    }
  }
  Ref(T* p, std::shared_ptr<LifeToken> life) : ptr_(p), life_(std::move(life)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : ptr_(o.get()), life_(o.get() ? o.token() : nullptr) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return get() == o.get();
  }
  bool operator==(const T* p) const { return get() == p; }
  const std::shared_ptr<LifeToken>& token() const { return life_; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace engine
