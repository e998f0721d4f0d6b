/*
 * Reads a file back from the device block by block, feeding each block into a SHA-256 and a byte
 * count and posting throttled progress snapshots to the dialog. Once the read ends, it sorts the
 * outcome into kept, not kept or stopped, and removes the file in the not-kept case.
 */
#include "online/stick_check.h"

#include <memory>
#include <new>

#include "platform/core/time.h"
#include "platform/fs/device_read.h"
#include "platform/fs/files.h"
#include "util/app_flags.h"

namespace {

// The bar follows the read-back at most this often.
constexpr std::uint64_t kProgressIntervalMs = 100;

void PostReadBack(DownloadDialog& dialog, std::uint64_t bytes, std::uint64_t startTick) {
  // Nothing is posted once the application is closing, and a failed allocation skips a snapshot
  // instead of throwing on the worker thread.
  if (g_applicationClosing.load()) return;
  std::unique_ptr<FetchProgress> snapshot(new (std::nothrow) FetchProgress);
  if (!snapshot) return;
  snapshot->bytesReceived = bytes;
  snapshot->elapsedSeconds = static_cast<std::int64_t>((plat::TickMs() - startTick) / 1000);
  dialog.PostProgress(WM_DOWNLOAD_PROGRESS, std::move(snapshot));
}

}  // namespace

StickCheck CheckKeptOnStick(DownloadDialog& dialog, plat::Event* cancel, const std::wstring& path,
                            const plat::Sha256Digest& digest, std::uint64_t size,
                            bool showProgress) {
  dialog.ShowStickCheck(true);
  if (showProgress && size <= UINT32_MAX) dialog.m_expectedBytes = static_cast<std::uint32_t>(size);
  const std::uint64_t start = plat::TickMs();
  std::uint64_t lastReport = start;
  std::uint64_t read = 0;
  plat::Sha256 hash;
  const plat::DeviceReadResult result =
      plat::ReadFromDevice(path, [&](const std::byte* data, std::size_t count) {
        if (cancel != nullptr && cancel->Wait(0)) return false;
        hash.Update(data, count);
        read += count;
        if (showProgress && plat::TickMs() - lastReport >= kProgressIntervalMs) {
          lastReport = plat::TickMs();
          PostReadBack(dialog, read, start);
        }
        // Returning false stops the read, so ReadFromDevice reports kStopped with read above size,
        // which the check below tells apart from a cancel.
        return read <= size;  // a stick that gives back more is wrong already
      });
  // The last count may have fallen inside the throttle interval, so a finished read posts it once
  // more.
  if (showProgress && result.status == plat::DeviceReadStatus::kDone) {
    PostReadBack(dialog, read, start);
  }
  dialog.ShowStickCheck(false);

  if (result.status == plat::DeviceReadStatus::kStopped && read <= size)
    return StickCheck::kStopped;
  const bool kept = result.status == plat::DeviceReadStatus::kDone && read == size &&
                    hash.Finish() == std::optional<plat::Sha256Digest>(digest);
  if (kept) return StickCheck::kKept;
  // The handheld must never start what the stick made of the file.
  plat::RemoveFile(path);
  return StickCheck::kNotKept;
}
