// The check that the stick kept a file: read back past the cache, compared
// by length and SHA-256, removed when the stick gives back anything else.
// On Windows (under Wine) it runs on the drive scripts/test maps, when
// SWAYMO_TEST_DRIVE names it.
#include "online/stick_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/wide_text.h"
#include "platform/fs/files.h"
#include "tests/support/scripted_faults.h"
#include "tests/support/temp_dir.h"

namespace {

class CheckDialog : public DownloadDialog {
 public:
  void PostProgress(unsigned, std::unique_ptr<FetchProgress> snapshot) override {
    std::lock_guard lock(mutex);
    bytes.push_back(snapshot->bytesReceived);
  }
  plat::Rect ProgressRect() const override { return {}; }
  void DisableCancelButton() override {}
  void InvalidateAll() override {}
  void DrawProgressNow() override {}
  void ShowStickCheck(bool running) override {
    std::lock_guard lock(mutex);
    shown.push_back(running);
  }

  std::mutex mutex;
  std::vector<std::uint64_t> bytes;
  std::vector<bool> shown;
};

// Where the file goes: the mapped drive on Windows when there is one.
std::wstring Folder(const testsupport::TempDir& dir) {
#ifdef _WIN32
  if (const char* letter = std::getenv("SWAYMO_TEST_DRIVE"); letter != nullptr && *letter != 0) {
    return std::wstring{static_cast<wchar_t>(letter[0])} + L":";
  }
#endif
  return plat::DecodeUtf8(dir.path().string());
}

TEST(StickCheck, OnlyWhatTheStickGivesBackWholeCountsAsKept) {
  testsupport::TempDir dir;
  const std::wstring path = Folder(dir) + L"\\EBOOT.PBP";
  std::string data(700 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 17 + 3);
  const auto digest = plat::Sha256Of(data.data(), data.size());
  ASSERT_TRUE(digest);

  using OnRead = std::function<int(std::uint64_t, std::byte*, std::size_t)>;
  plat::Event cancel(plat::Event::Reset::kManual);
  struct Case {
    const char* what;
    OnRead onRead;
    std::uint64_t size;  // what was written, as the caller knows it
    bool cancelled;
    StickCheck result;
  };
  const OnRead otherBytes = [](std::uint64_t offset, std::byte* block, std::size_t size) {
    if (offset + size > 500 * 1024) block[size - 1] ^= std::byte{0x80};
    return 0;
  };
  const OnRead readError = [](std::uint64_t, std::byte*, std::size_t) { return EIO; };
  const Case cases[] = {
      {"a genuine stick", nullptr, data.size(), false, StickCheck::kKept},
      {"other bytes near the end", otherBytes, data.size(), false, StickCheck::kNotKept},
      {"a read error", readError, data.size(), false, StickCheck::kNotKept},
      {"more bytes than were written", nullptr, data.size() - 1, false, StickCheck::kNotKept},
      {"closing meanwhile", nullptr, data.size(), true, StickCheck::kStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plat::WriteFileSafely(path, data.data(), data.size()));
    CheckDialog dialog;
    testsupport::ScriptedFaults faults;
    faults.onRead = c.onRead;
    if (c.cancelled) cancel.Set();
    EXPECT_EQ(CheckKeptOnStick(dialog, &cancel, path, *digest, c.size, true), c.result);
    cancel.ResetEvent();
    EXPECT_EQ(plat::FileSize(path).has_value(), c.result != StickCheck::kNotKept);
    EXPECT_EQ(dialog.shown, (std::vector<bool>{true, false}));
    if (c.result == StickCheck::kKept) {
      ASSERT_FALSE(dialog.bytes.empty());
      EXPECT_EQ(dialog.bytes.back(), data.size());
      EXPECT_GT(faults.reads, 1);
    }
  }
  CheckDialog dialog;
  EXPECT_EQ(CheckKeptOnStick(dialog, nullptr, Folder(dir) + L"\\none", *digest, data.size(), false),
            StickCheck::kNotKept);
  plat::RemoveFile(path);
}

}  // namespace
