/*
 * Implements WakeSignal with an eventfd and poll. Raise adds to the counter, and Wait polls the
 * counter, the caller's descriptor and any extra sources together.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/window/wake_signal.h"

namespace plat::detail {

// The same layout lets the descriptor list be passed to poll unchanged.
static_assert(sizeof(WaitDescriptor) == sizeof(pollfd));

WakeSignal::WakeSignal() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void WakeSignal::Raise() {
  const std::uint64_t one = 1;
  if (handle_ < 0) return;
  [[maybe_unused]] const auto written = write(static_cast<int>(handle_), &one, sizeof one);
}

void WakeSignal::Wait(int fd, int timeoutMs, WaitSources* sources) {
  const int own = static_cast<int>(handle_);
  std::vector<WaitDescriptor> fds{{own, POLLIN, 0}};
  if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  if (sources) sources->PrepareWait(fds, timeoutMs);
  const int ready = poll(reinterpret_cast<pollfd*>(fds.data()), fds.size(), timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    std::uint64_t value;
    // One read resets the counter, so several raises end only one sleep.
    [[maybe_unused]] auto n = read(own, &value, sizeof value);
  }
  if (sources) sources->FinishWait(fds);
}

}  // namespace plat::detail
