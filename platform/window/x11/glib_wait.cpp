/*
 * Runs one iteration of GLib's default main context split around the window thread's poll.
 * PrepareWait prepares and queries the context, appending its descriptors after the caller's and
 * lowering the timeout, and FinishWait copies the results back, then checks and dispatches the
 * ready sources. The two calls must be paired around one poll on the same vector. Without
 * ownership, both do nothing.
 */
#include "platform/window/x11/glib_wait.h"

namespace plat::detail {

GlibWait::GlibWait()
    : context_(g_main_context_default()), owned_(g_main_context_acquire(context_) != FALSE) {}

GlibWait::~GlibWait() {
  if (owned_) g_main_context_release(context_);
}

void GlibWait::PrepareWait(std::vector<WaitDescriptor>& fds, int& timeoutMs) {
  pollCount_ = 0;
  if (!owned_) return;
  g_main_context_prepare(context_, &priority_);
  gint timeout = -1;
  pollCount_ = g_main_context_query(context_, priority_, &timeout, pollFds_.data(),
                                    static_cast<gint>(pollFds_.size()));
  // The first query reports how many descriptors exist; when the buffer is too small, it grows and
  // the query is repeated.
  if (pollCount_ > static_cast<int>(pollFds_.size())) {
    pollFds_.resize(pollCount_);
    pollCount_ = g_main_context_query(context_, priority_, &timeout, pollFds_.data(),
                                      static_cast<gint>(pollFds_.size()));
  }
  if (timeout >= 0 && (timeoutMs < 0 || timeout < timeoutMs)) timeoutMs = timeout;
  pollStart_ = fds.size();
  for (int i = 0; i < pollCount_; ++i) {
    fds.push_back({pollFds_[i].fd, static_cast<short>(pollFds_[i].events), 0});
  }
}

void GlibWait::FinishWait(const std::vector<WaitDescriptor>& fds) {
  if (!owned_) return;
  for (int i = 0; i < pollCount_; ++i) {
    pollFds_[i].revents = static_cast<gushort>(fds[pollStart_ + i].revents);
  }
  if (g_main_context_check(context_, priority_, pollFds_.data(), pollCount_))
    g_main_context_dispatch(context_);
}

}  // namespace plat::detail
