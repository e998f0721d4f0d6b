#pragma once
// Faults for the safe write (platform/fs/file_faults.h), set for the life of
// the fixture: each call fails with the errno value given (0: goes ahead);
// writes fail with ENOSPC once writeLimit bytes are written and take at most
// chunk bytes at a time (0: all they are given). onWrite, when
// set, runs before every write (to pull a stick out in the middle, say);
// onRead, when set, sees every block read back from the device and may
// change it or fail it (a stick that gives back other bytes).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "platform/fs/file_faults.h"

namespace testsupport {

class ScriptedFaults : public plat::FileFaults {
 public:
  static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

  int create = 0;
  int write = 0;
  std::uint64_t writeLimit = kNoLimit;
  std::size_t chunk = 0;
  int fsync = 0;
  int rename = 0;
  std::function<void()> onWrite;
  std::function<int(std::uint64_t offset, std::byte* data, std::size_t size)> onRead;
  std::atomic<int> writes{0};
  std::atomic<int> reads{0};

  ScriptedFaults() : previous_(plat::SetFileFaults(this)) {}
  ~ScriptedFaults() override { plat::SetFileFaults(previous_); }
  ScriptedFaults(const ScriptedFaults&) = delete;
  ScriptedFaults& operator=(const ScriptedFaults&) = delete;

  int OnCreate() override { return create; }
  int OnWrite(std::uint64_t offset, std::size_t& size) override {
    ++writes;
    if (onWrite) onWrite();
    if (write != 0) return write;
    if (offset >= writeLimit) return ENOSPC;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, writeLimit - offset));
    if (chunk != 0) size = std::min(size, chunk);
    return 0;
  }
  int OnFsync() override { return fsync; }
  int OnRename() override { return rename; }
  int OnRead(std::uint64_t offset, std::byte* data, std::size_t size) override {
    ++reads;
    return onRead ? onRead(offset, data, size) : 0;
  }

 private:
  plat::FileFaults* previous_;
};

// One failing step of a write each: every safe write must survive them all.
struct WriteFault {
  const char* name;
  int create, write;
  std::uint64_t writeLimit;
  int fsync, rename;

  void ApplyTo(ScriptedFaults& faults) const {
    faults.create = create;
    faults.write = write;
    faults.writeLimit = writeLimit;
    faults.fsync = fsync;
    faults.rename = rename;
  }
};

inline constexpr std::uint64_t kWholeWrite = ScriptedFaults::kNoLimit;
inline constexpr WriteFault kWriteFaults[] = {
    {"read-only stick", EROFS, 0, kWholeWrite, 0, 0},
    {"I/O error on write", 0, EIO, kWholeWrite, 0, 0},
    {"full after 1000 bytes", 0, 0, 1000, 0, 0},
    {"full from the start", 0, 0, 0, 0, 0},
    {"I/O error on flush to the stick", 0, 0, kWholeWrite, EIO, 0},
    {"failed rename", 0, 0, kWholeWrite, 0, EIO},
};

}  // namespace testsupport
