#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/core/page_buffer.h"
#include "platform/fs/device_read.h"
#include "platform/fs/drive_paths.h"
#include "platform/fs/file_faults.h"

namespace plat {
namespace {

// A multiple of every logical block size, and page-aligned in a PageBuffer,
// as O_DIRECT wants both.
constexpr std::size_t kBlock = 256 * 1024;

bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// One read of up to size bytes at offset: fewer only at the end of the
// file (no further read is made there, which O_DIRECT could refuse at an
// unaligned offset); -1 with errno on failure.
ssize_t ReadAt(int fd, std::byte* data, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = pread(fd, data, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

DeviceReadResult ReadFromDevice(std::wstring_view path,
                                const std::function<bool(const std::byte*, std::size_t)>& consume) {
  DeviceReadResult result;
  const auto at = fsdetail::Locate(path, fsdetail::Purpose::kLook);
  if (!at || at->name.empty()) return result;
  fsdetail::Fd buffered = fsdetail::OpenIn(*at, at->name, O_RDONLY | O_NONBLOCK);
  struct stat st {};
  if (!buffered || fstat(buffered.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  // Whatever of the file is still dirty goes to the device, then every page
  // the cache holds of it is dropped: the next read has to ask the device.
  if (fsync(buffered.get()) != 0 && errno != EINVAL) return result;
  posix_fadvise(buffered.get(), 0, 0, POSIX_FADV_DONTNEED);

  PageBuffer block;
  if (!block.Reserve(kBlock)) return result;
  // O_DIRECT where the file system allows it: some refuse it at the open,
  // some only at the first read.
  fsdetail::Fd direct = fsdetail::OpenIn(*at, at->name, O_RDONLY | O_NONBLOCK | O_DIRECT);
  if (direct && !SameFile(direct.get(), buffered.get())) direct.Reset();
  int fd = direct ? direct.get() : buffered.get();
  result.direct = static_cast<bool>(direct);

  std::uint64_t offset = 0;
  for (;;) {
    ssize_t n = ReadAt(fd, block.data(), kBlock, offset);
    if (n < 0 && errno == EINVAL && result.direct) {
      // Direct reads refused after all: buffered reads of the dropped pages.
      posix_fadvise(buffered.get(), 0, 0, POSIX_FADV_DONTNEED);
      fd = buffered.get();
      result.direct = false;
      n = ReadAt(fd, block.data(), kBlock, offset);
    }
    if (n < 0) return result;
    if (n == 0) break;
    const auto size = static_cast<std::size_t>(n);
    if (FileFaults* faults = CurrentFileFaults();
        faults && faults->OnRead(offset, block.data(), size) != 0) {
      return result;
    }
    if (!consume(block.data(), size)) {
      result.status = DeviceReadStatus::kStopped;
      return result;
    }
    offset += size;
    if (size < kBlock) break;
  }
  result.status = DeviceReadStatus::kDone;
  return result;
}

}  // namespace plat
