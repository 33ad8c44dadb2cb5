// Frame routines: coroutines that run a step at once, wait (game time, real time, a frame, a
// completion) and are resumed by the scheduler once per frame, until they end or are stopped.
//
// Writing a routine
//   Routine Fader::FadeOut(Color to, float duration) {   // a member function, arguments by value
//     ongoing_ = true;                                    // runs inside the call that starts it
//     for (float t = 0; t <= duration; t += Time::unscaledDeltaTime()) {
//       SetAlpha(t / duration);
//       co_await NextFrame();                             // resumes in the next Tick()
//     }
//     ongoing_ = false;
//   }
//   ...
//   RoutineScheduler::Current().Start(this, FadeOut(Color::Black(), 1));
//
// Calling a routine function runs its body up to its first co_await, inside the call; Start then
// hands the suspended routine to the scheduler under an owner (any address, usually the component
// that runs it). When the owner goes away the engine calls StopAll(owner), which destroys the
// routine's frame: its locals' destructors run then, so RAII guards in a routine are how it cleans
// up after being stopped. A Routine that is never started and goes out of scope is destroyed the
// same way (the type is [[nodiscard]] so that discarding one by mistake is a warning).
//
// Rules that keep routines safe (g++ 12.2 and the browser build):
// - Take parameters by value. A reference parameter refers to the caller's object, which is
//   usually gone after the first wait. Member functions are fine: `this` is the owner, and the
//   owner stops its routines before it is destroyed.
// - Do not write a routine as a lambda with captures: the closure is a temporary, so a lambda
//   routine that reads its captures after its first wait reads a destroyed object. Write a member
//   or free function and pass the data as parameters.
// - Do not put a lambda with by-value captures inside a co_await expression (g++ 12.2 frees its
//   captures twice); name it in a statement of its own first.
// - Only the waits below, and operations that deliver a typed result (see "Awaiting a result"),
//   can be awaited; anything else does not compile. Nested routines are not awaited; start them
//   with the scheduler instead.
// - Nothing may be thrown through a routine: an escaping exception terminates the program.
//
// Awaiting a result
//   Routine Client::Ask(HttpRequest request) {
//     HttpResponse answer = co_await services.http().Post(std::move(request));
//     if (answer.networkError) { ... }
//   }
// An operation is awaitable for its result when it has `Completion& completion()`, marked done
// when the result is ready, and `TakeResult()`, which gives the result (what co_await returns).
// Awaiting a temporary moves it into the wait; awaiting a named one borrows it. Either way the
// operation lives in the routine's frame, so a routine that ends while it waits (stopped, or its
// owner destroyed) destroys the operation, which cancels what it was waiting for.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
// emscripten's libc++ 13 only has the pre-standard header.
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif

namespace engine {

class Completion;
class Routine;
class RoutineScheduler;

namespace detail {

enum class WaitKind : std::uint8_t {
  None,        // running, or finished
  NextFrame,   // due at the next Tick (also a completion that is done)
  GameTime,    // due when Time::time() >= due
  RealTime,    // due when Time::realtimeSinceStartup() >= due
  Completion,  // due when the completion is marked done
  Abandoned,   // the awaited completion was destroyed before it was done
};

struct RoutinePromise;
using RoutineCoroutine = coro::coroutine_handle<RoutinePromise>;

// Whether Op can be awaited for a result (see "Awaiting a result" above).
template <class Op, class = void>
struct IsResultOperation : std::false_type {};
template <class Op>
struct IsResultOperation<Op, std::void_t<decltype(std::declval<Op&>().completion()),
                                         decltype(std::declval<Op&>().TakeResult())>>
    : std::is_same<decltype(std::declval<Op&>().completion()), Completion&> {};
template <class T>
inline constexpr bool kIsResultOperation =
    IsResultOperation<std::remove_cv_t<std::remove_reference_t<T>>>::value;

// The awaiters. Every wait suspends, even a 0-second one or a completion that is already done, so
// a routine's next step never runs within the step or the Tick that started the wait.
struct SecondsWait {
  float seconds;
  bool realTime;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineCoroutine h) const noexcept;
  void await_resume() const noexcept {}
};

struct FrameWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineCoroutine h) const noexcept;
  void await_resume() const noexcept {}
};

struct CompletionWait {
  Completion* completion;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineCoroutine h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits for an operation's completion and gives its result. `Holder` is the operation itself
// (awaited as a temporary, now owned by the wait) or a reference to it (awaited by name).
template <class Holder>
struct ResultWait {
  Holder operation;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineCoroutine h) noexcept {
    CompletionWait{&operation.completion()}.await_suspend(h);
  }
  decltype(auto) await_resume() { return operation.TakeResult(); }
};

struct RoutinePromise {
  RoutinePromise() = default;
  RoutinePromise(const RoutinePromise&) = delete;
  RoutinePromise& operator=(const RoutinePromise&) = delete;
  ~RoutinePromise();

  Routine get_return_object() noexcept;
  // Eager: the first step runs inside the call of the routine function.
  coro::suspend_never initial_suspend() const noexcept { return {}; }
  // Kept after the end so that the owner of the frame (a Routine or the scheduler) destroys it.
  coro::suspend_always final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  [[noreturn]] void unhandled_exception() const noexcept;

  // Only our own waits can be awaited: anything else would suspend with nothing to resume it.
  template <class T, std::enable_if_t<!kIsResultOperation<T>, int> = 0>
  void await_transform(T&&) = delete;
  SecondsWait await_transform(SecondsWait w) noexcept { return w; }
  FrameWait await_transform(FrameWait w) noexcept { return w; }
  CompletionWait await_transform(CompletionWait w) noexcept { return w; }
  template <class Op, std::enable_if_t<kIsResultOperation<Op>, int> = 0>
  ResultWait<Op> await_transform(Op&& operation) {
    return ResultWait<Op>{std::forward<Op>(operation)};
  }

  void Unlink();  // leaves the awaited completion's list of waiters

  // The current wait, written when the routine suspends and read by the scheduler.
  WaitKind wait = WaitKind::None;
  double due = 0;
  Completion* completion = nullptr;      // awaited completion, while not done
  RoutinePromise* nextWaiter = nullptr;  // in that completion's list of waiters
  // Where the routine is registered, once started.
  RoutineScheduler* scheduler = nullptr;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

}  // namespace detail

// The return type of a routine function. Move-only; owns the suspended frame until it is handed to
// a scheduler with Start, and destroys it (cancelling the routine) if it never is.
class [[nodiscard]] Routine {
 public:
  using promise_type = detail::RoutinePromise;

  Routine() = default;
  Routine(Routine&& other) noexcept : frame_(other.frame_) { other.frame_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  // True while this object holds a frame (not yet started, not moved from).
  explicit operator bool() const { return static_cast<bool>(frame_); }
  // True when the held routine has already run to its end (in its first step).
  bool IsDone() const { return frame_ && frame_.done(); }

 private:
  friend struct detail::RoutinePromise;
  friend class RoutineScheduler;
  explicit Routine(detail::RoutineCoroutine frame) : frame_(frame) {}
  void Destroy();
  detail::RoutineCoroutine Release() {
    auto f = frame_;
    frame_ = {};
    return f;
  }

  detail::RoutineCoroutine frame_;
};

// Seconds of game time (Time::time(), scaled by the time scale); negative counts as 0.
inline detail::SecondsWait WaitForSeconds(float seconds) { return {seconds, false}; }
// Seconds of real time (Time::realtimeSinceStartup(), never scaled); negative counts as 0.
inline detail::SecondsWait WaitForSecondsRealtime(float seconds) { return {seconds, true}; }
// Resumes in the next Tick.
inline detail::FrameWait NextFrame() { return {}; }
// Resumes in the first Tick after `c` is marked done (the next Tick if it already is). The
// completion must live until then: destroying it while it is awaited and not done stops the
// waiting routine (its frame is destroyed as by Stop), since whatever it was waiting for is gone.
detail::CompletionWait WaitFor(Completion& c);

// Something that is done later, marked so by whoever does it (a web request, a loaded file).
// Not copyable or movable: routines awaiting it point to it.
class Completion final {
 public:
  Completion() = default;
  ~Completion();
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;

  bool IsDone() const { return done_; }
  // Marks it done; every routine waiting on it resumes in the next Tick. Later calls do nothing.
  void MarkDone();

 private:
  friend struct detail::RoutinePromise;
  friend struct detail::CompletionWait;
  bool done_ = false;
  detail::RoutinePromise* waiters_ = nullptr;  // in the order they began to wait
};

// Names one started routine. Small and copyable; a handle of a routine that has ended or been
// stopped is stale, and every operation on a stale or empty handle is harmless.
class RoutineHandle final {
 public:
  RoutineHandle() = default;
  bool IsEmpty() const { return generation_ == 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  friend class RoutineScheduler;
  RoutineHandle(std::uint32_t slot, std::uint32_t generation)
      : slot_(slot), generation_(generation) {}
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// Runs the started routines: Tick() once per frame (after the clock has begun the frame) resumes
// every routine whose wait is due. Within a Tick, routines resume in this stable order:
//   1. next-frame waits and done completions, in the order they became due (the wait began, or
//      the completion was marked done);
//   2. game-time waits, by due time, then in the order the waits began;
//   3. real-time waits, the same way.
// A wait that begins during a Tick (a routine waiting again, or a routine started by another) is
// never due in that same Tick, so no routine runs twice in one Tick.
// Waits live in queues ordered by wake time; a Tick touches only the routines that are due.
class RoutineScheduler final {
 public:
  RoutineScheduler() = default;
  // Destroys the frames of the routines still registered.
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Registers a routine, which has already run its first step, under `owner`. A routine that has
  // already ended (or is empty, or whose awaited completion is gone) is destroyed and gives an
  // empty handle; nothing is registered then.
  RoutineHandle Start(const void* owner, Routine r);
  // Ends the routine. Its frame is destroyed at once, or, when the routine is stopping itself from
  // inside its own step, as soon as that step reaches its next wait (a frame cannot be destroyed
  // from inside itself). Either way it is no longer running when Stop returns.
  void Stop(RoutineHandle h);
  // Stop for every routine registered under `owner` at the time of the call.
  void StopAll(const void* owner);
  bool IsRunning(RoutineHandle h) const;
  // Routines registered and not stopped.
  int Count() const { return live_; }
  void Tick();

  // When the next Tick has a routine to resume, for a main loop that sleeps in between: at once
  // (a next-frame wait, a completion marked done), or when the clocks reach these times
  // (infinity: no such wait). Routines waiting on a completion that is not done count in none.
  struct Wake {
    bool nextFrame = false;
    double gameTime = 0;
    double realTime = 0;
  };
  Wake NextWake() const;

  // The scheduler in use: the one installed by the innermost ScopedScheduler, else the program's
  // own.
  static RoutineScheduler& Current();

 private:
  friend class ScopedScheduler;
  friend class Completion;

  struct Slot {
    detail::RoutineCoroutine frame;  // empty when the slot is free
    const void* owner = nullptr;
    std::uint32_t generation = 1;
    std::uint64_t waitSeq = 0;  // sequence number of its queue entry, 0 when it has none
    bool running = false;       // inside its step right now
    bool stopped = false;       // stopped while running; destroyed when the step yields
  };
  struct Entry {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
    std::uint32_t generation;
  };

  // Orders a std heap so that its front is the earliest (due, seq).
  static bool Later(const Entry& a, const Entry& b);
  static RoutineHandle HandleOf(const detail::RoutinePromise& p);
  Slot* Find(RoutineHandle h);
  const Slot* Find(RoutineHandle h) const;
  bool IsCurrent(const Entry& e) const;
  void Enqueue(std::uint32_t slot);
  void Push(std::vector<Entry>& queue, bool heap, std::uint32_t slot, double due);
  void MarkReady(std::uint32_t slot, std::uint32_t generation);
  void Resume(std::uint32_t slot);
  void Free(std::uint32_t slot);
  void DrainHeap(std::vector<Entry>& heap, double now, std::uint64_t seqLimit);
  void DropStaleEntries();

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Entry> frameQueue_;  // next-frame waits, in order
  std::vector<Entry> frameBatch_;  // the next-frame waits being resumed by the current Tick
  std::vector<Entry> gameHeap_;    // min-heaps by (due, seq)
  std::vector<Entry> realHeap_;
  std::uint64_t nextSeq_ = 1;
  std::size_t staleEntries_ = 0;  // entries of routines stopped while queued
  int live_ = 0;
  bool ticking_ = false;

  static inline RoutineScheduler* installed_ = nullptr;
};

// Installs a scheduler as RoutineScheduler::Current() while it lives, restoring the previous one
// after. The main loop installs the engine's scheduler this way; tests install their own.
class ScopedScheduler final {
 public:
  explicit ScopedScheduler(RoutineScheduler& s) : previous_(RoutineScheduler::installed_) {
    RoutineScheduler::installed_ = &s;
  }
  ~ScopedScheduler() { RoutineScheduler::installed_ = previous_; }
  ScopedScheduler(const ScopedScheduler&) = delete;
  ScopedScheduler& operator=(const ScopedScheduler&) = delete;

 private:
  RoutineScheduler* previous_;
};

}  // namespace engine
