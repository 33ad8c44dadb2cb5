// Frame routines: the promise, the waits, completions and the scheduler's queues.
#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace detail {

RoutinePromise::~RoutinePromise() { Unlink(); }

Routine RoutinePromise::get_return_object() noexcept {
  return Routine(RoutineCoroutine::from_promise(*this));
}

void RoutinePromise::unhandled_exception() const noexcept { std::terminate(); }

void RoutinePromise::Unlink() {
  if (!completion) return;
  RoutinePromise** link = &completion->waiters_;
  while (*link && *link != this) link = &(*link)->nextWaiter;
  if (*link) *link = nextWaiter;
  nextWaiter = nullptr;
  completion = nullptr;
}

void SecondsWait::await_suspend(RoutineCoroutine h) const noexcept {
  RoutinePromise& p = h.promise();
  // Negative and NaN count as 0: due at the next Tick.
  const double s = seconds > 0 ? seconds : 0.0;
  p.wait = realTime ? WaitKind::RealTime : WaitKind::GameTime;
  p.due = (realTime ? Time::realtimeSinceStartup() : Time::time()) + s;
}

void FrameWait::await_suspend(RoutineCoroutine h) const noexcept {
  h.promise().wait = WaitKind::NextFrame;
}

void CompletionWait::await_suspend(RoutineCoroutine h) const noexcept {
  RoutinePromise& p = h.promise();
  if (completion->done_) {
    p.wait = WaitKind::NextFrame;
    return;
  }
  p.wait = WaitKind::Completion;
  p.completion = completion;
  RoutinePromise** link = &completion->waiters_;
  while (*link) link = &(*link)->nextWaiter;
  *link = &p;
}

}  // namespace detail

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    Destroy();
    frame_ = other.frame_;
    other.frame_ = {};
  }
  return *this;
}

void Routine::Destroy() {
  if (!frame_) return;
  auto f = frame_;
  frame_ = {};
  f.destroy();
}

detail::CompletionWait WaitFor(Completion& c) { return {&c}; }

Completion::~Completion() {
  // Whatever the waiting routines wanted from this is gone: they end instead of resuming.
  while (waiters_) {
    detail::RoutinePromise* w = waiters_;
    waiters_ = w->nextWaiter;
    w->nextWaiter = nullptr;
    w->completion = nullptr;
    w->wait = detail::WaitKind::Abandoned;
    if (w->scheduler) w->scheduler->Stop(RoutineScheduler::HandleOf(*w));
  }
}

void Completion::MarkDone() {
  if (done_) return;
  done_ = true;
  while (waiters_) {
    detail::RoutinePromise* w = waiters_;
    waiters_ = w->nextWaiter;
    w->nextWaiter = nullptr;
    w->completion = nullptr;
    w->wait = detail::WaitKind::NextFrame;
    if (w->scheduler) w->scheduler->MarkReady(w->slot, w->generation);
  }
}

RoutineScheduler::~RoutineScheduler() {
  // A frame's destructors may start or stop routines here; the loop re-reads the size.
  for (std::uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].frame) Free(i);
}

RoutineScheduler& RoutineScheduler::Current() {
  if (installed_) return *installed_;
  // Never destroyed: ending routines during static destruction could reach objects already gone.
  static RoutineScheduler* program = new RoutineScheduler;
  return *program;
}

bool RoutineScheduler::Later(const Entry& a, const Entry& b) {
  return a.due > b.due || (a.due == b.due && a.seq > b.seq);
}

RoutineHandle RoutineScheduler::HandleOf(const detail::RoutinePromise& p) {
  return {p.slot, p.generation};
}

RoutineScheduler::Slot* RoutineScheduler::Find(RoutineHandle h) {
  if (h.generation_ == 0 || h.slot_ >= slots_.size()) return nullptr;
  Slot& s = slots_[h.slot_];
  return s.frame && s.generation == h.generation_ ? &s : nullptr;
}

const RoutineScheduler::Slot* RoutineScheduler::Find(RoutineHandle h) const {
  return const_cast<RoutineScheduler*>(this)->Find(h);
}

bool RoutineScheduler::IsCurrent(const Entry& e) const {
  const Slot& s = slots_[e.slot];
  return s.frame && s.generation == e.generation && s.waitSeq == e.seq;
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine r) {
  detail::RoutineCoroutine frame = r.Release();
  if (!frame) return {};
  detail::RoutinePromise& p = frame.promise();
  if (frame.done() || p.wait == detail::WaitKind::Abandoned || p.wait == detail::WaitKind::None) {
    frame.destroy();
    return {};
  }
  std::uint32_t i;
  if (!freeSlots_.empty()) {
    i = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    i = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[i];
  s.frame = frame;
  s.owner = owner;
  p.scheduler = this;
  p.slot = i;
  p.generation = s.generation;
  ++live_;
  Enqueue(i);
  return {i, slots_[i].generation};
}

void RoutineScheduler::Stop(RoutineHandle h) {
  Slot* s = Find(h);
  if (!s || s->stopped) return;
  if (s->running) {
    // Inside its own step: the frame is destroyed by Resume once the step yields.
    s->stopped = true;
    --live_;
    return;
  }
  Free(h.slot_);
}

void RoutineScheduler::StopAll(const void* owner) {
  // Collect first: destroying one frame runs destructors that may start or stop others.
  std::vector<RoutineHandle> matching;
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (s.frame && !s.stopped && s.owner == owner) matching.push_back({i, s.generation});
  }
  for (RoutineHandle h : matching) Stop(h);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  const Slot* s = Find(h);
  return s && !s->stopped;
}

void RoutineScheduler::Enqueue(std::uint32_t slot) {
  const detail::RoutinePromise& p = slots_[slot].frame.promise();
  switch (p.wait) {
    case detail::WaitKind::NextFrame:
      Push(frameQueue_, false, slot, 0);
      break;
    case detail::WaitKind::GameTime:
      Push(gameHeap_, true, slot, p.due);
      break;
    case detail::WaitKind::RealTime:
      Push(realHeap_, true, slot, p.due);
      break;
    case detail::WaitKind::Completion:
      break;  // queued by MarkReady when the completion is done
    case detail::WaitKind::None:
    case detail::WaitKind::Abandoned:
      // Unreachable: only our waits can suspend a routine, and Start drops abandoned ones.
      Free(slot);
      break;
  }
}

void RoutineScheduler::Push(std::vector<Entry>& queue, bool heap, std::uint32_t slot, double due) {
  Slot& s = slots_[slot];
  const Entry e{due, nextSeq_++, slot, s.generation};
  s.waitSeq = e.seq;
  queue.push_back(e);
  if (heap) std::push_heap(queue.begin(), queue.end(), Later);
}

void RoutineScheduler::MarkReady(std::uint32_t slot, std::uint32_t generation) {
  if (slot >= slots_.size()) return;
  const Slot& s = slots_[slot];
  if (!s.frame || s.generation != generation || s.stopped || s.running) return;
  Push(frameQueue_, false, slot, 0);
}

void RoutineScheduler::Resume(std::uint32_t slot) {
  detail::RoutineCoroutine frame = slots_[slot].frame;
  slots_[slot].running = true;
  slots_[slot].waitSeq = 0;
  frame.promise().wait = detail::WaitKind::None;
  frame.resume();
  // The step may have started routines: slots_ may have moved.
  Slot& s = slots_[slot];
  s.running = false;
  if (s.stopped || frame.done()) {
    Free(slot);
  } else {
    Enqueue(slot);
  }
}

void RoutineScheduler::Free(std::uint32_t slot) {
  Slot& s = slots_[slot];
  detail::RoutineCoroutine frame = s.frame;
  if (s.waitSeq != 0) ++staleEntries_;
  if (!s.stopped) --live_;
  s.frame = {};
  s.owner = nullptr;
  s.waitSeq = 0;
  s.running = false;
  s.stopped = false;
  if (++s.generation == 0) s.generation = 1;
  freeSlots_.push_back(slot);
  // The slot is consistent before any destructor of the frame runs: they may start or stop
  // routines, which can reuse this very slot.
  detail::RoutinePromise& p = frame.promise();
  p.scheduler = nullptr;
  p.Unlink();
  frame.destroy();
}

void RoutineScheduler::DrainHeap(std::vector<Entry>& heap, double now, std::uint64_t seqLimit) {
  // A wait begun during this Tick has seq >= seqLimit and is due no earlier than `now`, so it sorts
  // after every entry that is due now and never hides one.
  while (!heap.empty()) {
    const Entry& top = heap.front();
    if (top.due > now || top.seq >= seqLimit) break;
    const Entry e = top;
    std::pop_heap(heap.begin(), heap.end(), Later);
    heap.pop_back();
    if (IsCurrent(e)) {
      Resume(e.slot);
    } else if (staleEntries_ > 0) {
      --staleEntries_;
    }
  }
}

void RoutineScheduler::DropStaleEntries() {
  const std::size_t total = frameQueue_.size() + gameHeap_.size() + realHeap_.size();
  // Stopped routines leave their entries behind until due; drop them once they dominate, so that
  // starting and stopping long waits again and again does not grow the queues.
  if (staleEntries_ < 64 || staleEntries_ * 2 < total) return;
  auto stale = [this](const Entry& e) { return !IsCurrent(e); };
  std::erase_if(frameQueue_, stale);
  std::erase_if(gameHeap_, stale);
  std::erase_if(realHeap_, stale);
  std::make_heap(gameHeap_.begin(), gameHeap_.end(), Later);
  std::make_heap(realHeap_.begin(), realHeap_.end(), Later);
  staleEntries_ = 0;
}

RoutineScheduler::Wake RoutineScheduler::NextWake() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // The front of a heap may belong to a stopped routine: that only wakes the loop once early,
  // and the Tick then drops it.
  Wake w;
  w.nextFrame = !frameQueue_.empty();
  w.gameTime = gameHeap_.empty() ? kNever : gameHeap_.front().due;
  w.realTime = realHeap_.empty() ? kNever : realHeap_.front().due;
  return w;
}

void RoutineScheduler::Tick() {
  if (ticking_) {
    Log::Error("RoutineScheduler::Tick called from inside a routine step; ignored");
    return;
  }
  ticking_ = true;
  DropStaleEntries();
  const std::uint64_t seqLimit = nextSeq_;
  // Next-frame waits begun from here on go into the fresh queue, for the next Tick.
  frameBatch_.swap(frameQueue_);
  for (std::size_t k = 0; k < frameBatch_.size(); ++k) {
    const Entry e = frameBatch_[k];
    if (IsCurrent(e)) {
      Resume(e.slot);
    } else if (staleEntries_ > 0) {
      --staleEntries_;
    }
  }
  frameBatch_.clear();
  DrainHeap(gameHeap_, Time::time(), seqLimit);
  DrainHeap(realHeap_, Time::realtimeSinceStartup(), seqLimit);
  ticking_ = false;
}

}  // namespace engine
