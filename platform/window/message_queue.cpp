/*
 * Handles the window thread's side of cross-thread messaging. Other threads queue posts and sends
 * under mutex_ and raise wake_. The window thread's loop takes them one at a time with RunOnePost
 * and ServeOneSend and runs each outside the lock. A Mailbox's alive flag, cleared under the same
 * lock by Retire, decides whether its queued work still runs, and Close stops all of it.
 */
#include "platform/window/message_queue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace plat::detail {

// Shared by the sender and the window thread. finished and result are written under mutex_, and
// the sender waits on done while holding that lock.
struct MessageQueue::SendRecord {
  std::shared_ptr<Mailbox> target;
  Call call;
  std::condition_variable done;
  bool finished = false;
  std::optional<std::intptr_t> result;
};

MessageQueue::MessageQueue() = default;

// Closing on destruction releases any sender still waiting.
MessageQueue::~MessageQueue() {
  Close();
}

void MessageQueue::Wake() {
  wake_.Raise();
}

// The task is queued under the lock and the wake is raised after the lock is released, so the
// woken loop can take the lock at once.
bool MessageQueue::Post(const std::shared_ptr<Mailbox>& target, Task task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || (target && !target->alive)) return false;
    posts_.push_back({target, std::move(task)});
  }
  Wake();
  return true;
}

std::optional<std::intptr_t> MessageQueue::Send(const std::shared_ptr<Mailbox>& target, Call call,
                                                std::optional<Clock::time_point> deadline) {
  // On the window thread the call runs directly, because only this thread serves sends and a wait
  // here would never end.
  if (IsOwnerThread()) {
    if (!target || !target->alive) return std::nullopt;
    return call();
  }
  // Shared with the window thread: a sender that gives up may leave it there.
  auto record = std::make_shared<SendRecord>();
  record->target = target;
  record->call = std::move(call);
  std::unique_lock lock(mutex_);
  // The checks and the queuing share one lock with Retire and Close, so a record is never queued
  // after they have emptied sends_.
  if (closed_ || !target || !target->alive) return std::nullopt;
  sends_.push_back(record);
  Wake();
  // The predicate guards against spurious wake-ups.
  const auto finished = [&] { return record->finished; };
  if (!deadline) {
    record->done.wait(lock, finished);
  } else if (!record->done.wait_until(lock, *deadline, finished)) {
    // Too late: a call still queued never runs.
    const auto queued = std::find(sends_.begin(), sends_.end(), record);
    if (queued != sends_.end()) sends_.erase(queued);
    return std::nullopt;
  }
  // The result is empty when the target was retired or the queue closed first, since both finish
  // the record without a result.
  return record->result;
}

// Serves one queued send, oldest first. The call runs without the lock, so it can itself post,
// send or invalidate. The result is stored and the sender woken under the lock.
bool MessageQueue::ServeOneSend() {
  std::shared_ptr<SendRecord> record;
  {
    std::lock_guard lock(mutex_);
    if (sends_.empty()) return false;
    record = sends_.front();
    sends_.pop_front();
  }
  std::optional<std::intptr_t> result;
  // The target may have been retired after the record was taken off the queue; then the call is
  // skipped and the sender gets nothing.
  if (record->target->alive) result = record->call();
  std::lock_guard lock(mutex_);
  record->result = result;
  record->finished = true;
  record->done.notify_one();
  return true;
}

// Runs one posted task, oldest first, outside the lock. A task with a null target runs regardless
// of which windows are alive.
bool MessageQueue::RunOnePost() {
  Posted posted;
  {
    std::lock_guard lock(mutex_);
    if (posts_.empty()) return false;
    posted = std::move(posts_.front());
    posts_.pop_front();
  }
  if (!posted.target || posted.target->alive) posted.task();
  return true;
}

// Serves only sends, not posts, until the deadline passes.
void MessageQueue::ServeSendsUntil(Clock::time_point deadline) {
  for (;;) {
    while (ServeOneSend()) {
    }
    if (Clock::now() >= deadline) return;
    Wait(-1, deadline);
  }
}

// Returns at once while sends are queued, so none of them waits for the next wake.
void MessageQueue::Wait(int fd, std::optional<Clock::time_point> deadline, WaitSources* sources) {
  {
    std::lock_guard lock(mutex_);
    if (!sends_.empty()) return;
  }
  int timeoutMs = -1;
  if (deadline) {
    // Rounded up, so 2.3 ms left gives a 3 ms sleep instead of an early wake. A deadline already
    // past gives 0, a poll that does not sleep.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    timeoutMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
  }
  wake_.Wait(fd, timeoutMs, sources);
}

// Invalidations build up until TakeDirty. Areas are joined into one rectangle, a null area marks
// everything, and erase stays set once any caller asks for it.
void MessageQueue::Invalidate(Mailbox& box, const std::optional<Rect>& area, bool erase) {
  {
    std::lock_guard lock(mutex_);
    if (!box.alive) return;
    box.dirty = true;
    if (area) {
      box.dirtyRect = box.dirtyRect.Union(*area);
    } else {
      box.dirtyAll = true;
    }
    box.erase = box.erase || erase;
    box.accessStale = true;
  }
  Wake();
}

// Reads and resets under one lock, so an invalidation from another thread lands either in this
// result or in the next.
DirtyArea MessageQueue::TakeDirty(Mailbox& box) {
  std::lock_guard lock(mutex_);
  DirtyArea area{box.dirty, box.dirtyAll, box.erase, box.dirtyRect};
  box.dirty = box.dirtyAll = box.erase = false;
  box.dirtyRect = {};
  return area;
}

void MessageQueue::MarkAccessStale(Mailbox& box) {
  {
    std::lock_guard lock(mutex_);
    if (!box.alive) return;
    box.accessStale = true;
  }
  Wake();
}

bool MessageQueue::TakeAccessStale(Mailbox& box) {
  std::lock_guard lock(mutex_);
  return std::exchange(box.accessStale, false);
}

// Queued sends to the box are finished without a result, so their senders wake with nothing. Its
// posts are moved out so they are destroyed after the lock is released.
void MessageQueue::Retire(Mailbox& box) {
  std::vector<Posted> dropped;
  {
    std::lock_guard lock(mutex_);
    box.alive = false;
    for (auto it = sends_.begin(); it != sends_.end();) {
      if ((*it)->target.get() == &box) {
        (*it)->finished = true;
        (*it)->done.notify_one();
        it = sends_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = posts_.begin(); it != posts_.end();) {
      if (it->target.get() == &box) {
        dropped.push_back(std::move(*it));
        it = posts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The tasks are destroyed here, outside the lock.
}

// After this, Post and Send refuse everything. Waiting senders are released with nothing, and
// queued posts are destroyed outside the lock.
void MessageQueue::Close() {
  std::deque<Posted> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& record : sends_) {
      record->finished = true;
      record->done.notify_one();
    }
    sends_.clear();
    dropped.swap(posts_);
  }
}

}  // namespace plat::detail
