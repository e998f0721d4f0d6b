/*
 * Downloads the application package into memory, checks it, writes it to the stick and reads it
 * back. DownloadToFile puts a fresh CDownloader into the dialog's DownloadSlot so that the
 * window's thread can cancel it. It caps the fetch at the room the target can take. CDownloader
 * takes over the CPageFetcher's buffer along with its length flag and digest. Only a body with a
 * digest that passes IsGenuinePackage reaches WritePackage, and only a written file is read back
 * through CheckPackageKept. The slot is cleared at the end, which deletes the download.
 */
#include "online/downloader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "online/stick_check.h"
#include "platform/crypto/sha256.h"
#include "platform/fs/files.h"
#include "util/app_flags.h"

namespace {

// Low-speed limit of a package transfer.
constexpr unsigned kSlowBytesPerSecond = 1024;
// With kSlowBytesPerSecond, a transfer that stays under 1024 bytes per second for a whole minute
// fails.
constexpr unsigned kSlowSeconds = 60;
// A write that failed with less free room than the package and this much
// more failed for want of room.
constexpr std::uint64_t kRoomSlack = 256 * 1024;

// The digest a URL's "#sha256=" fragment names: nullopt without one; an
// empty digest inside when the fragment is malformed.
std::optional<std::optional<plat::Sha256Digest>> DigestOfUrl(const std::wstring& url) {
  const auto hash = url.find(L'#');
  // Without a '#', no digest is required.
  if (hash == std::wstring::npos) return std::nullopt;
  const std::wstring_view fragment = std::wstring_view(url).substr(hash + 1);
  constexpr std::wstring_view kPrefix = L"sha256=";
  // A fragment other than "sha256=" also requires no digest, so the body is judged on its magic
  // and declared length alone.
  if (fragment.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string hex;
  for (const wchar_t c : fragment.substr(kPrefix.size())) {
    // A character beyond ASCII cannot be narrowed into the hex string, so the fragment counts as
    // malformed.
    if (c > 0x7F) return std::optional<plat::Sha256Digest>();
    hex.push_back(static_cast<char>(c));
  }
  // The parse result becomes the inner value, so hex that cannot be read also leaves the inner
  // digest empty.
  return plat::ParseSha256Hex(hex);
}

// The folder that holds a Windows-style path's last part.
std::wstring FolderOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return path;
  return slash == 0 || (slash == 2 && path[1] == L':') ? path.substr(0, slash + 1)
                                                       : path.substr(0, slash);
}

// What the stick can take at target: its free room plus the file replaced.
std::optional<std::uint64_t> RoomFor(const std::wstring& target) {
  const std::optional<plat::DiskSpace> space = plat::QueryDiskSpace(FolderOf(target));
  if (!space) return std::nullopt;
  // A target that does not exist yet adds 0. For example, 100 MiB free plus a 30 MiB old file
  // gives 130 MiB.
  return space->freeBytes + plat::FileSize(target).value_or(0);
}

}  // namespace

int CDownloader::FetchToMemory(const std::wstring& url, plat::Event* cancel, ProgressWindow* owner,
                               unsigned progressMessage, const FetchLimits& limits,
                               BrokenBody* resume) {
  // The earlier body is dropped first, so any failure below leaves the download empty.
  Release();
  std::unique_ptr<CPageFetcher> fetcher(new (std::nothrow) CPageFetcher);
  int code = FETCH_NO_MEMORY;
  if (fetcher) code = fetcher->Fetch(url, owner, cancel, progressMessage, limits, resume);
  if (code == FETCH_OK) {
    const std::uint64_t size = fetcher->ResultSize();
    // m_size is 32 bits, so a body of 4 GiB or more cannot be described and is refused as if
    // memory were short.
    if (size > std::numeric_limits<std::uint32_t>::max()) {
      code = FETCH_NO_MEMORY;
    } else {
      // The buffer moves here. ResultSize was read before this, because the fetcher keeps none of
      // the bytes after TakeResult.
      m_data = fetcher->TakeResult();
      m_size = static_cast<std::uint32_t>(size);
      m_lengthDeclared = fetcher->LengthDeclared();
      m_digest = fetcher->BodyDigest();
    }
  }
  // Destroying the fetcher waits a short while for its worker to end before the request goes.
  fetcher.reset();
  return code;
}

// All four members are reset together, so Size, LengthDeclared and Digest never describe a body
// that is gone.
void CDownloader::Release() {
  m_data.Release();
  m_size = 0;
  m_lengthDeclared = false;
  m_digest.reset();
}

bool IsGenuinePackage(const std::wstring& url, const std::byte* data, std::size_t size,
                      bool lengthDeclared, const std::optional<plat::Sha256Digest>& digest) {
  // These checks come before the memcmp, so it never reads past a short or missing body. An
  // undeclared length means the body may have been cut short.
  if (data == nullptr || size < sizeof kPackageMagic || !lengthDeclared) return false;
  if (std::memcmp(data, kPackageMagic, sizeof kPackageMagic) != 0) return false;
  const auto wanted = DigestOfUrl(url);
  if (!wanted) return true;
  if (!*wanted) return false;  // a digest was meant but cannot be read
  // The body's own digest, taken as it arrived, must exist and equal the one the URL names.
  return digest && *digest == **wanted;
}

void DownloadSlot::Set(std::unique_ptr<CDownloader> download) {
  // old is declared before the lock, so it is destroyed after the lock is released: the previous
  // download is deleted outside the lock.
  std::unique_ptr<CDownloader> old;
  std::lock_guard lock(m_lock);
  old = std::move(m_download);
  m_download = std::move(download);
}

bool DownloadSlot::HasDownload() const {
  std::lock_guard lock(m_lock);
  return m_download != nullptr;
}

bool DownloadSlot::SetCancelled() {
  // The lock keeps the worker from replacing or deleting the download while it is being marked.
  std::lock_guard lock(m_lock);
  if (!m_download) return false;
  m_download->SetCancelled();
  return true;
}

namespace {

int WritePackage(const std::wstring& target, const std::byte* data, std::size_t size) {
  // A first write that succeeds needs no check of free room.
  if (plat::WriteFileSafely(target, data, size)) return DOWNLOAD_WRITTEN;
  // Room for the new package may exist only once the old one is gone.
  const std::optional<std::uint64_t> old = plat::FileSize(target);
  const std::optional<plat::DiskSpace> space = plat::QueryDiskSpace(FolderOf(target));
  // The retry happens only when the failure was for room and removing the old file makes enough.
  // For example, with a 10 MiB package, 9 MiB free and a 5 MiB old file: 9 is under 10.25 and 9 +
  // 5 is at least 10, so the old file is removed. With 20 MiB free, the failure had another cause.
  if (!old || !space || space->freeBytes >= size + kRoomSlack || space->freeBytes + *old < size) {
    return DOWNLOAD_NOT_WRITTEN;
  }
  if (!plat::RemoveFile(target)) return DOWNLOAD_NOT_WRITTEN;
  return plat::WriteFileSafely(target, data, size) ? DOWNLOAD_WRITTEN : DOWNLOAD_NOT_WRITTEN;
}

// Reads the package written at target back from the stick.
int CheckPackageKept(DownloadDialog& dialog, plat::Event* cancel, const std::wstring& target,
                     const plat::Sha256Digest& digest, std::uint32_t size) {
  // A stopped check counts as a cancel. A stick that does not give the bytes back counts as not
  // kept.
  switch (CheckKeptOnStick(dialog, cancel, target, digest, size, true)) {
    case StickCheck::kKept:
      return DOWNLOAD_WRITTEN;
    case StickCheck::kStopped:
      return DOWNLOAD_CANCELLED;
    case StickCheck::kNotKept:
      break;
  }
  return DOWNLOAD_NOT_KEPT;
}

}  // namespace

int DownloadToFile(DownloadDialog& dialog, plat::Event* cancel, const std::wstring& url,
                   const std::wstring& target, BrokenBody* resume) {
  std::unique_ptr<CDownloader> owned(new (std::nothrow) CDownloader);
  CDownloader* download = owned.get();
  // The slot is set even when the allocation failed, so it never keeps an earlier download.
  dialog.m_download.Set(std::move(owned));
  int result = DOWNLOAD_NO_MEMORY;
  if (download != nullptr && g_applicationClosing.load()) {
    result = DOWNLOAD_CANCELLED;  // no transfer starts once the close has begun
  } else if (download != nullptr) {
    plat::RemoveStaleTemporaries(target);
    FetchLimits limits;
    // Unknown room leaves only the 32-bit cap, matching what CDownloader can hold.
    limits.maxBytes = std::min<std::uint64_t>(RoomFor(target).value_or(UINT32_MAX), UINT32_MAX);
    limits.lowSpeedBytesPerSecond = kSlowBytesPerSecond;
    limits.lowSpeedSeconds = kSlowSeconds;
    const int code =
        download->FetchToMemory(url, cancel, &dialog, WM_DOWNLOAD_PROGRESS, limits, resume);
    // Checking digest before IsGenuinePackage is what makes the dereference for CheckPackageKept
    // valid.
    const std::optional<plat::Sha256Digest>& digest = download->Digest();
    if (code == FETCH_OK) {
      result = digest && IsGenuinePackage(url, download->Data(), download->Size(),
                                          download->LengthDeclared(), digest)
                   ? WritePackage(target, download->Data(), download->Size())
                   : DOWNLOAD_NOTHING_RECEIVED;
      if (result == DOWNLOAD_WRITTEN)
        result = CheckPackageKept(dialog, cancel, target, *digest, download->Size());
    } else if (code == FETCH_TOO_LARGE) {
      result = DOWNLOAD_NOT_WRITTEN;
    } else {
      // Any other fetch failure, including a lack of memory during the transfer, is worth another
      // try unless the user cancelled.
      result = download->IsCancelled() ? DOWNLOAD_CANCELLED : DOWNLOAD_NOTHING_RECEIVED;
    }
  }
  // Clearing the slot deletes the download, so the window's thread can no longer cancel it.
  dialog.DisableCancelButton();
  dialog.InvalidateAll();
  dialog.m_download.Clear();
  return result;
}
