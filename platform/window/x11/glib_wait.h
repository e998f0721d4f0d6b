#pragma once
// GLib's default main context served from the window thread's own sleep:
// its descriptors join the poll, its sources run after it. No thread of its
// own, no wake-ups of its own. Internal.
#include <glib.h>

#include <vector>

#include "platform/window/wake_signal.h"

namespace plat::detail {

class GlibWait final : public WaitSources {
 public:
  // Takes the default context for the calling thread (the window thread).
  GlibWait();
  ~GlibWait();
  GlibWait(const GlibWait&) = delete;
  GlibWait& operator=(const GlibWait&) = delete;
  // False when another thread owns the context already.
  bool owned() const { return owned_; }

  void PrepareWait(std::vector<WaitDescriptor>& fds, int& timeoutMs) override;
  void FinishWait(const std::vector<WaitDescriptor>& fds) override;

 private:
  GMainContext* const context_;
  const bool owned_;
  std::vector<GPollFD> pollFds_;
  int pollCount_ = 0;
  std::size_t pollStart_ = 0;  // where ours begin among the sleep's descriptors
  gint priority_ = 0;
};

}  // namespace plat::detail
