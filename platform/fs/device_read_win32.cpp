/*
 * Reads a file back from its device block by block and passes each block to the caller's consume
 * callback. Path checks come first, then a separate write handle flushes what the system still
 * holds of the file, then the file is opened unbuffered when the system allows it (result.direct
 * records this) or buffered otherwise. Each block goes to the test fault hooks before consume sees
 * it. A consume that returns false ends the read as kStopped, a full read ends as kDone, and every
 * other exit returns the result as it stood.
 */
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/page_buffer.h"
#include "platform/fs/device_read.h"
#include "platform/fs/file_faults.h"
#include "platform/fs/native_paths_win32.h"

namespace plat {
namespace {

// A multiple of every sector size; a PageBuffer is page-aligned, as
// FILE_FLAG_NO_BUFFERING wants.
constexpr DWORD kBlock = 256 * 1024;

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle Open(const std::wstring& path, DWORD access, DWORD flags) {
  return Handle(CreateFileW(path.c_str(), access,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr));
}

bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(file, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
         GetFileType(file) == FILE_TYPE_DISK;
}

}  // namespace

DeviceReadResult ReadFromDevice(std::wstring_view path,
                                const std::function<bool(const std::byte*, std::size_t)>& consume) {
  DeviceReadResult result;
  const std::wstring native = fsdetail::Native(path);
  // Refuses a path whose letter is no drive or that passes through a reparse point.
  if (native.empty() || fsdetail::PassesReparsePoint(native)) return result;
  // What the system still holds of the file goes to the device first.
  {
    Handle writer = Open(native, GENERIC_WRITE, 0);
    // A file that cannot be opened for writing is still read; only a flush that fails on an open
    // handle stops the read.
    if (writer.get() != INVALID_HANDLE_VALUE && !FlushFileBuffers(writer.get())) return result;
  }
  Handle file = Open(native, GENERIC_READ, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN);
  result.direct = file.get() != INVALID_HANDLE_VALUE;
  // Without FILE_FLAG_NO_BUFFERING the bytes may come from the system cache rather than from the
  // device.
  if (!result.direct) file = Open(native, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN);
  if (file.get() == INVALID_HANDLE_VALUE || !IsRegularFile(file.get())) return result;

  PageBuffer block;
  if (!block.Reserve(kBlock)) return result;
  std::uint64_t offset = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), block.data(), kBlock, &got, nullptr)) return result;
    if (got == 0) break;
    // A nonzero return from OnRead stops the read before consume sees the block.
    if (FileFaults* faults = CurrentFileFaults();
        faults && faults->OnRead(offset, block.data(), got) != 0) {
      return result;
    }
    if (!consume(block.data(), got)) {
      result.status = DeviceReadStatus::kStopped;
      return result;
    }
    offset += got;
    // A short read is the end of the file: no read starts at an offset
    // that is not sector-aligned.
    if (got < kBlock) break;
  }
  result.status = DeviceReadStatus::kDone;
  return result;
}

}  // namespace plat
