#pragma once
// Reading what was written to the stick back from the device, not from the
// PC's cache, and comparing it with what was written: a worn or counterfeit
// stick can lose data that the cache would still give back.
#include <cstdint>
#include <string>

#include "online/downloader.h"
#include "platform/core/event.h"
#include "platform/crypto/sha256.h"

enum class StickCheck {
  kKept,     // the stick gave back exactly the bytes written
  kNotKept,  // it gave back other bytes, more or fewer, or could not be read
  kStopped,  // the cancel event was set
};

// Reads the file at path (a Windows-style path) back from the device and
// compares its length and SHA-256 with size and digest. While it reads, the
// dialog's status line says that the stick is being checked and, with
// showProgress, its progress bar shows the bytes read back. A file the stick
// did not keep is removed. Stops between two blocks when cancel is set. On
// a worker thread.
StickCheck CheckKeptOnStick(DownloadDialog& dialog, plat::Event* cancel, const std::wstring& path,
                            const plat::Sha256Digest& digest, std::uint64_t size,
                            bool showProgress);
