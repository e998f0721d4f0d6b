#pragma once
// Reading a file back as the device holds it, not as the system's cache
// remembers it (stands in for FlushFileBuffers and a handle opened with
// FILE_FLAG_NO_BUFFERING). Paths are resolved as in files.h: on a drive
// beneath its root, without following links.
#include <cstddef>
#include <functional>
#include <string_view>

namespace plat {

enum class DeviceReadStatus {
  kDone,       // every byte of the file went to the consumer
  kReadError,  // the file could not be opened or read
  kStopped,    // the consumer asked to stop
};

struct DeviceReadResult {
  DeviceReadStatus status = DeviceReadStatus::kReadError;
  // The reads bypassed the cache (O_DIRECT, FILE_FLAG_NO_BUFFERING); else
  // they were buffered reads of pages dropped from the cache just before.
  bool direct = false;
};

// Flushes the regular file at path, drops what the cache holds of it and
// reads it from start to end, handing each block to consume in order; a
// consume that returns false stops the reading.
DeviceReadResult ReadFromDevice(std::wstring_view path,
                                const std::function<bool(const std::byte*, std::size_t)>& consume);

}  // namespace plat
