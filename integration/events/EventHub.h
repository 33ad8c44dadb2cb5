// The typed event hubs of the integration layer, written once: a hub is a component on its
// carrier's scene object, made on first use, with one listener list per topic. Publishers call
// InvokeEvent with a fresh payload; listeners subscribe with AddEventListener and never hold a
// reference to the publisher. Each hub is one line on top of this template:
//
//   struct Token_LoginTopics {
//     enum class Type : std::int32_t { LOGIN = 0 };
//     using Status = ServiceStatus;
//     struct Response { Status eventStatus = Status::OK; std::string status; ... };
//   };
//   class Token_LoginEvent final
//       : public EventHub<Token_LoginEvent, Token_LoginTopics, Carrier::RestClient> {};
//
//   Token_LoginEvent::AddEventListener(Token_LoginEvent::Type::LOGIN,
//       Token_LoginEvent::Listener::Bind<&Settings::OnLogin>(this));
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace Tovana::Events {

// The scene object a hub belongs to: the integration host's (Vilmo::instance), the one of the
// first live REST client found, or the one of the first live settings controller found.
enum class Carrier { Host, RestClient, Settings };

// Implemented by the components that carry hubs and are found by search: the REST client
// (RestClient) and the settings controller (Settings). The host is found through its singleton.
class HubCarrier {
 public:
  virtual ~HubCarrier() = default;
  virtual Carrier carrierKind() const = 0;
};

namespace detail {
// The carrier's scene object. None, after logging the carrier's missing-carrier message ("Vilmo
// prefab is missing!" as a warning, or "Settings prefab is missing!" as an error for Settings),
// when there is none: no host, or no live carrier component on an active object of the world.
engine::SceneObject* FindCarrier(Carrier carrier);
// Whether a hub component (or its scene object) is going or gone.
bool IsLive(const engine::Component* hub);
}  // namespace detail

// One listener of a topic: a callable taking the payload, with an identity for removal. Binding
// the same member function to the same object twice gives equal listeners, as does the same key.
template <class Response>
class HubListener final {
 public:
  using Function = std::function<void(const Response&)>;

  // Any callable under a key the caller keeps for RemoveEventListener.
  HubListener(const void* key, Function function) : object_(key), function_(std::move(function)) {}

  // A member function of a scene component (or any engine object). Once the object is
  // destroyed the listener is skipped: a hub never calls into freed memory.
  template <auto Method, class C>
  static HubListener Bind(C* object) {
    static_assert(std::is_base_of_v<engine::Object, C>, "Bind takes an engine object");
    HubListener l(object, [ref = engine::Ref<C>(object)](const Response& r) {
      if (C* self = ref.get()) (self->*Method)(r);
    });
    l.method_ = &kMethodTag<Method>;
    return l;
  }

  void operator()(const Response& response) const {
    if (function_) function_(response);
  }
  friend bool operator==(const HubListener& a, const HubListener& b) {
    return a.object_ == b.object_ && a.method_ == b.method_;
  }

 private:
  // One distinct address per bound member function.
  template <auto Method>
  static constexpr char kMethodTag = 0;

  const void* object_;
  const void* method_ = nullptr;
  Function function_;
};

// The hub mechanism. `Hub` is the hub class itself (final, derived from this); `Topics` gives its
// `Type` and `Status` enumerations and its `Response` payload; `kCarrier` where it lives.
template <class Hub, class Topics, Carrier kCarrier>
class EventHub : public engine::Component {
 public:
  using Type = typename Topics::Type;
  using Status = typename Topics::Status;
  using Response = typename Topics::Response;
  using Listener = HubListener<Response>;

  // The listeners of one topic, in the order they were added.
  class Event final {
   public:
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Removes the first registration equal to `listener`; nothing when there is none.
    void RemoveListener(const Listener& listener) {
      auto it = std::find(listeners_.begin(), listeners_.end(), listener);
      if (it != listeners_.end()) listeners_.erase(it);
    }
    // Every listener of the time of the call, even when one of them changes the list.
    void Invoke(const Response& response) const {
      const std::vector<Listener> snapshot = listeners_;
      for (const Listener& l : snapshot) l(response);
    }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

   private:
    std::vector<Listener> listeners_;
  };

  static void AddEventListener(Type type, Listener listener) {
    Hub* hub = Instance();
    if (!hub) return;
    auto it = hub->dictionary_->find(type);
    if (it == hub->dictionary_->end()) it = hub->dictionary_->emplace(type, Event()).first;
    it->second.AddListener(std::move(listener));
  }

  static void RemoveEventListener(Type type, const Listener& listener) {
    Hub* hub = Instance();
    if (!hub) return;
    auto it = hub->dictionary_->find(type);
    if (it != hub->dictionary_->end()) it->second.RemoveListener(listener);
  }

  // Calls the topic's listeners with the response before it returns; a topic nobody listens to
  // drops it (there is no queue and no replay).
  static void InvokeEvent(Type type, const Response& response) {
    Hub* hub = Instance();
    if (!hub) return;
    auto it = hub->dictionary_->find(type);
    if (it != hub->dictionary_->end()) it->second.Invoke(response);
  }

  // For tests: the live hub without making one, and the listeners of a topic (-1: no Event).
  static Hub* Live() {
    Hub* hub = instance_.get();
    return hub && detail::IsLive(hub) ? hub : nullptr;
  }
  static int ListenerCount(Type type) {
    Hub* hub = Live();
    if (!hub) return -1;
    auto it = hub->dictionary_->find(type);
    return it == hub->dictionary_->end() ? -1 : it->second.listenerCount();
  }

 protected:
  EventHub() = default;

 private:
  // The live hub; made on the carrier when there is none (or the old one went with its carrier).
  static Hub* Instance() {
    if (Hub* hub = Live()) return hub;
    engine::SceneObject* carrier = detail::FindCarrier(kCarrier);
    if (!carrier) return nullptr;
    Hub* hub = carrier->AddComponent<Hub>();
    instance_ = hub;
    hub->InitDictionary();
    return hub;
  }

  void InitDictionary() {
    if (!dictionary_) dictionary_.emplace();
  }

  static inline engine::Ref<Hub> instance_;
  std::optional<std::map<Type, Event>> dictionary_;
};

}  // namespace Tovana::Events
