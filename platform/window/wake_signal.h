#pragma once
// What the window thread sleeps on: a flag any thread can raise, together
// with the backend's own source of events. Internal.
#include <cstdint>
#include <vector>

namespace plat::detail {

// A descriptor to watch while asleep (the layout of poll's pollfd).
struct WaitDescriptor {
  int fd;
  short events;
  short revents;
};

// Other event sources that share the window thread's sleep (GLib's main
// context, for the screen-reader bridge). POSIX only.
class WaitSources {
 public:
  // Before the sleep: adds descriptors to watch and may shorten the timeout
  // (-1: none).
  virtual void PrepareWait(std::vector<WaitDescriptor>& fds, int& timeoutMs) = 0;
  // After it, with the descriptors as poll left them: handles what is ready.
  virtual void FinishWait(const std::vector<WaitDescriptor>& fds) = 0;

 protected:
  ~WaitSources() = default;
};

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Any thread.
  void Raise();
  // Sleeps until raised (and lowers it), until `fd` is readable, until one
  // of `sources` has work, or until timeoutMs pass (-1: no limit). On Windows
  // any `fd` >= 0 stands for the calling thread's message queue: a message
  // waiting there ends the sleep; `sources` are not used there.
  void Wait(int fd, int timeoutMs, WaitSources* sources = nullptr);

 private:
  std::intptr_t handle_ = -1;  // an eventfd, or an event object's HANDLE
};

}  // namespace plat::detail
