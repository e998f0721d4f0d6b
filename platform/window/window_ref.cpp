/*
 * Forwards each WindowRef operation to the window's mailbox queue, which runs the work on the
 * window's thread. Every method checks box_ first, so a default-made reference fails quietly with
 * false, 0, nothing or no effect. Private messages are wrapped in calls to OnPrivateMessage, and
 * numbers below kFirstPrivateMessage are refused before anything is queued.
 */
#include "platform/window/window_ref.h"

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_types.h"

namespace plat {

bool WindowRef::IsAlive() const {
  return box_ && box_->alive;
}

bool WindowRef::Post(unsigned message, std::intptr_t a, std::intptr_t b) const {
  if (!box_ || message < kFirstPrivateMessage) return false;
  // The closure captures the raw mailbox pointer, while the queue is given box_ itself.
  return box_->queue->Post(
      box_, [box = box_.get(), message, a, b] { box->window->OnPrivateMessage(message, a, b); });
}

std::intptr_t WindowRef::Send(unsigned message, std::intptr_t a, std::intptr_t b) const {
  if (!box_ || message < kFirstPrivateMessage) return 0;
  // When the queue yields no value, the caller gets 0.
  return box_->queue
      ->Send(box_, [box = box_.get(), message, a,
                    b] { return box->window->OnPrivateMessage(message, a, b); })
      .value_or(0);
}

bool WindowRef::PostCall(std::function<void()> call) const {
  return box_ && box_->queue->Post(box_, std::move(call));
}

std::optional<std::intptr_t> WindowRef::SendCall(std::function<std::intptr_t()> call) const {
  if (!box_) return std::nullopt;
  return box_->queue->Send(box_, std::move(call));
}

std::optional<std::intptr_t> WindowRef::SendCallWithin(std::chrono::milliseconds limit,
                                                       std::function<std::intptr_t()> call) const {
  if (!box_) return std::nullopt;
  // `limit` becomes an absolute deadline on the steady clock, counted from the moment of the call.
  return box_->queue->Send(box_, std::move(call), std::chrono::steady_clock::now() + limit);
}

bool WindowRef::PostClose() const {
  if (!box_) return false;
  return box_->queue->Post(box_, [box = box_.get()] { box->window->OnClose(); });
}

void WindowRef::Invalidate(bool erase) const {
  if (box_) box_->queue->Invalidate(*box_, std::nullopt, erase);
}

void WindowRef::InvalidateRect(const Rect& area, bool erase) const {
  if (box_) box_->queue->Invalidate(*box_, area, erase);
}

}  // namespace plat
