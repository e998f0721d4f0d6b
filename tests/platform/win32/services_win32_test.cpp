// The Win32 services other than files and HTTP: the single-instance mutex,
// the error mode, the drive table on the system's letters, SetupAPI, the
// shell and wide text in UTF-16.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/instance_lock.h"
#include "platform/core/wide_text.h"
#include "platform/crypto/sha256.h"
#include "platform/fs/device_read.h"
#include "platform/fs/drive_pin.h"
#include "platform/fs/drive_table.h"
#include "platform/fs/files.h"
#include "platform/shell/open_url.h"
#include "platform/usb/usb_devices.h"
#include "tests/support/scripted_faults.h"

namespace {

// The lock is per name: while the first holder lives, a second lock of the same name is not held
// and reports another instance, while a lock of another name is held on its own. The first is kept
// in a unique_ptr so it can be dropped mid-test with reset.
TEST(InstanceLock, OneHolderPerNameUntilItGoes) {
  auto first = std::make_unique<plat::InstanceLock>("swaymo-test-KORMAN7");
  EXPECT_TRUE(first->Held());
  EXPECT_FALSE(first->AnotherInstanceRuns());
  {
    // The inner scope ends here, so second and other are gone before first is reset, and only
    // first's release decides whether again can take the name.
    plat::InstanceLock second("swaymo-test-KORMAN7");
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(second.AnotherInstanceRuns());
    plat::InstanceLock other("swaymo-test-other");
    EXPECT_TRUE(other.Held());
  }
  // Destroying the holder gives the name back, so the fresh lock of the same name below is held.
  first.reset();
  plat::InstanceLock again("swaymo-test-KORMAN7");
  EXPECT_TRUE(again.Held());
}

// DriveTable::Current is called first so that any change it makes to the process error mode is in
// place when GetErrorMode reads it. The mask compares only the two bits, so other bits of the mode
// do not matter.
TEST(ErrorMode, ProbingDrivesNeverAsksTheUser) {
  (void)plat::DriveTable::Current();
  const UINT mode = GetErrorMode();
  EXPECT_EQ(mode & (SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
            UINT{SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX});
}

// scripts/test --windows maps a letter to a folder it prepared before Wine
// started: SWAYMO_TEST_DRIVE names the letter; the folder holds "marker.txt"
// with the text "stick" and "escape", a link to a folder off the drive that
// holds "outside.txt".
TEST(DriveTable, ListsTheSystemsLettersAndReachesTheirFiles) {
  const char* letterText = std::getenv("SWAYMO_TEST_DRIVE");
  // Without a mapped letter there is no drive to test, so the test is skipped rather than failed.
  if (letterText == nullptr || letterText[0] == '\0') {
    GTEST_SKIP()
        << "SWAYMO_TEST_DRIVE names no mapped drive letter (scripts/test --windows sets it)";
  }
  // Only the first character is used, widened from char; this holds for the ASCII letters the
  // variable names.
  const auto letter = static_cast<wchar_t>(letterText[0]);
  const plat::DriveTable table = plat::DriveTable::Current();
  const plat::DriveTable::Drive* drive = table.Find(letter);
  ASSERT_NE(drive, nullptr);
  // The root is the letter, a colon and a backslash, e.g. "E:\\" for 'E'.
  EXPECT_EQ(drive->root.wstring(), std::wstring{letter} + L":\\");
  // Find accepts the lower-case letter too.
  EXPECT_NE(table.Find(static_cast<wchar_t>(std::tolower(letter))), nullptr);
  EXPECT_NE(table.Find(L'C'), nullptr);

  const std::wstring root = std::wstring{letter} + L":\\";
  EXPECT_EQ(plat::KindOfPath(root), plat::EntryKind::kFolder);
  // The upper-case name still finds "marker.txt", so KindOfPath matches names without regard to
  // case.
  EXPECT_EQ(plat::KindOfPath(root + L"MARKER.TXT"), plat::EntryKind::kFile);
  const plat::File marker = plat::OpenFile(root + L"marker.txt", "rb");
  ASSERT_TRUE(marker);
  // The buffer holds 8 zeros and fread may fill all 8; only 5 bytes come back for "stick", so the
  // zeroed tail ends the string for EXPECT_STREQ.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, marker.get()), 5u);
  EXPECT_STREQ(text, "stick");

  const auto space = plat::QueryDiskSpace(root);
  ASSERT_TRUE(space);
  EXPECT_GT(space->totalBytes, 0u);
  EXPECT_LE(space->freeBytes, space->totalBytes);

  // Pinned, the drive is written while its volume is the same.
  ASSERT_TRUE(plat::PinDrive(letter));
  // While pinned, the pinned letter is reported and PinnedDriveHolds is true; the write below
  // happens in that state.
  EXPECT_EQ(plat::PinnedDriveLetter(), letter);
  EXPECT_TRUE(plat::PinnedDriveHolds());
  EXPECT_TRUE(plat::WriteFileSafely(root + L"written.bin", "abc", 3));
  EXPECT_EQ(plat::KindOfPath(root + L"written.bin"), plat::EntryKind::kFile);
  EXPECT_TRUE(plat::RemoveFile(root + L"written.bin"));
  // Unpinning sets the letter back to 0 and PinnedDriveHolds to false.
  plat::UnpinDrive();
  EXPECT_EQ(plat::PinnedDriveLetter(), 0);
  EXPECT_FALSE(plat::PinnedDriveHolds());

  // Nothing is written through the link.
  const std::wstring escape = root + L"escape";
  // KindOfPath reports the link itself as kLink rather than the folder it leads to.
  ASSERT_EQ(plat::KindOfPath(escape), plat::EntryKind::kLink);
  // Writing, creating and removing through the link all fail, both for the file already there and
  // for new names.
  EXPECT_FALSE(plat::WriteFileSafely(escape + L"\\outside.txt", "evil", 4));
  EXPECT_FALSE(plat::WriteFileSafely(escape + L"\\new.txt", "evil", 4));
  EXPECT_FALSE(plat::OpenFile(escape + L"\\new.txt", "wb"));
  EXPECT_FALSE(plat::CreateFolder(escape + L"\\sub"));
  EXPECT_FALSE(plat::RemoveFolder(escape));
  // Listing and reading through the link still work: the folder off the drive shows its single
  // file.
  const auto outside = plat::ListFolder(escape + L"\\");
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0].name, L"outside.txt");
  const plat::File kept = plat::OpenFile(escape + L"\\outside.txt", "rb");
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::fread(text, 1, sizeof text, kept.get()), 4u);
  // text still holds "stick" from the earlier read; only its first 4 bytes are overwritten, so
  // byte 4 is still 'k' and the check compares exactly 4 characters instead of a terminated
  // string.
  EXPECT_EQ(std::string(text, 4), "mine");
}

// What was written to the mapped drive is read back past the system's cache
// (a handle with FILE_FLAG_NO_BUFFERING, sector-aligned blocks); bytes the
// seam makes the device give back otherwise are what the reader sees.
TEST(DriveTable, FilesAreReadBackFromTheDeviceWithoutBuffering) {
  const char* letterText = std::getenv("SWAYMO_TEST_DRIVE");
  if (letterText == nullptr || letterText[0] == '\0') {
    GTEST_SKIP()
        << "SWAYMO_TEST_DRIVE names no mapped drive letter (scripts/test --windows sets it)";
  }
  const std::wstring root = std::wstring{static_cast<wchar_t>(letterText[0])} + L":\\";
  const std::wstring path = root + L"readback.bin";
  // 600 * 1024 + 123 = 614523 bytes: large enough to need several device reads, and not a whole
  // number of 512- or 4096-byte sectors, so the last block is partial.
  std::string data(600 * 1024 + 123, '\0');
  // Each byte depends on its index (i = 0 gives 7, i = 1 gives 38), so a block read at the wrong
  // offset would show as a mismatch.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  ASSERT_TRUE(plat::WriteFileSafely(path, data.data(), data.size()));
  // out is cleared first so each call starts empty; the callback appends every block in order and
  // returns true to go on reading.
  const auto readBack = [&](std::string& out) {
    out.clear();
    return plat::ReadFromDevice(path, [&](const std::byte* block, std::size_t size) {
      out.append(reinterpret_cast<const char*>(block), size);
      return true;
    });
  };
  std::string got;
  plat::DeviceReadResult result = readBack(got);
  EXPECT_EQ(result.status, plat::DeviceReadStatus::kDone);
  // direct reports that the read went through the unbuffered device path.
  EXPECT_TRUE(result.direct);
  EXPECT_EQ(got, data);
  {
    testsupport::ScriptedFaults faults;
    // Only the block at offset 0 is changed: the lowest bit of its byte 100 is flipped and 0
    // reports no error. The read still ends kDone with the right size, but the content differs at
    // index 100.
    faults.onRead = [](std::uint64_t offset, std::byte* block, std::size_t size) {
      if (offset == 0 && size > 100) block[100] ^= std::byte{1};
      return 0;
    };
    EXPECT_EQ(readBack(got).status, plat::DeviceReadStatus::kDone);
    // More than one hooked read shows the file was read in several blocks.
    EXPECT_GT(faults.reads, 1);
    ASSERT_EQ(got.size(), data.size());
    EXPECT_NE(got, data);
    // Every read now fails with EIO, and the whole read reports kReadError.
    faults.onRead = [](std::uint64_t, std::byte*, std::size_t) { return EIO; };
    EXPECT_EQ(readBack(got).status, plat::DeviceReadStatus::kReadError);
  }
  // With the file removed, the readBack call below reads a missing file.
  EXPECT_TRUE(plat::RemoveFile(path));
  // Nothing is read through the link off the drive, nor a file that is not there.
  EXPECT_EQ(readBack(got).status, plat::DeviceReadStatus::kReadError);
  // Unlike OpenFile in the test above, the device reader refuses the file reached through the
  // link.
  EXPECT_EQ(plat::ReadFromDevice(root + L"escape\\outside.txt",
                                 [](const std::byte*, std::size_t) { return true; })
                .status,
            plat::DeviceReadStatus::kReadError);
}

TEST(DriveTable, ALetterTheSystemLacksFailsEveryCallQuietly) {
  const plat::DriveTable table = plat::DriveTable::Current();
  wchar_t missing = 0;
  // The scan runs from Z down to D and stops at the first letter the table lacks; A to C are never
  // tried.
  for (wchar_t c = L'Z'; c >= L'D' && missing == 0; --c) {
    if (table.Find(c) == nullptr) missing = c;
  }
  // If every letter from D to Z is in use, the test fails rather than skips.
  ASSERT_NE(missing, 0) << "every letter is taken";
  EXPECT_FALSE(plat::PinDrive(missing));
  const std::wstring path = std::wstring{missing} + L":\\x";
  EXPECT_FALSE(plat::OpenFile(path, "wb"));
  EXPECT_FALSE(plat::WriteFileSafely(path, "a", 1));
  EXPECT_FALSE(plat::CreateFolder(path));
  // A path on a letter the system lacks is kNone, not an error.
  EXPECT_EQ(plat::KindOfPath(path), plat::EntryKind::kNone);
  EXPECT_TRUE(plat::ListFolder(std::wstring{missing} + L":\\").empty());
  EXPECT_FALSE(plat::QueryDiskSpace(std::wstring{missing} + L":\\"));
}

TEST(Folders, ProgramAndAppDataFoldersAreTheSystems) {
  const std::wstring program = plat::ProgramFolder();
  ASSERT_FALSE(program.empty());
  // No trailing backslash, so appending "\\name" gives a single separator.
  EXPECT_NE(program.back(), L'\\');
  EXPECT_EQ(plat::KindOfPath(program + L"\\platform_win32_test.exe"), plat::EntryKind::kFile);
  const std::wstring appData = plat::AppDataFolder();
  ASSERT_FALSE(appData.empty());
  EXPECT_EQ(plat::KindOfPath(appData), plat::EntryKind::kFolder);
}

// Under Wine SetupAPI knows no USB devices: the set is listed, and empty.
// On Windows every path it lists is a device interface path.
TEST(UsbDevices, SetupApiListsThePresentInterfaces) {
  const plat::UsbDevices devices = plat::UsbDevices::Present();
  // listed() reports that the listing ran, which is separate from the set being empty.
  EXPECT_TRUE(devices.listed());
  for (std::size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices.PathAt(i).rfind(L"\\\\?\\", 0), 0u);
  }
  // Asking at index size(), one past the end, gives an empty path rather than failing.
  EXPECT_TRUE(devices.PathAt(devices.size()).empty());
}

TEST(OpenUrl, HandsOnlyWebAddressesToTheShell) {
  // None of these is a web address: empty text, a bare program name, a file URL, a local path, an
  // ftp URL and a script URL are all refused.
  for (const wchar_t* url : {L"", L"notepad.exe", L"file:///C:/windows/win.ini", L"C:\\x.exe",
                             L"ftp://example.test/", L"javascript:alert(1)"}) {
    // The URL is traced in UTF-8, so a failure names it.
    SCOPED_TRACE(plat::EncodeUtf8(url));
    EXPECT_FALSE(plat::OpenUrl(url));
  }
}

TEST(WideText, Utf16TextRoundTripsThroughUtf8) {
  const std::wstring face = L"\xD83D\xDE00";  // U+1F600 in two units
  EXPECT_EQ(plat::EncodeUtf8(face), "\xF0\x9F\x98\x80");
  EXPECT_EQ(plat::DecodeUtf8("\xF0\x9F\x98\x80"), face);
  // The literals are split because a hex escape takes every hex digit after it, and 'b' is one.
  // The lone high half becomes U+FFFD, whose UTF-8 is EF BF BD.
  EXPECT_EQ(plat::EncodeUtf8(L"a\xD83D"
                             L"b"),
            "a\xEF\xBF\xBD"
            "b");  // a lone half
  // The invalid byte 0xFF survives decoding in a form that encodes back to the same byte, next to
  // the valid é (C3 A9).
  EXPECT_EQ(plat::EncodeUtf8(plat::DecodeUtf8("\xFF\xC3\xA9")), "\xFF\xC3\xA9");
  // U+3000, the ideographic space, counts as blank.
  EXPECT_TRUE(plat::IsBlank(L'\x3000'));
  EXPECT_FALSE(plat::IsBlank(L'x'));
  // Case is ignored beyond ASCII: Ä (U+00C4) equals ä (U+00E4).
  EXPECT_TRUE(plat::EqualsIgnoringCase(L"\x00C4PSP", L"\x00E4psp"));
}

}  // namespace

namespace {

// The digests of empty input, of "abc" and of a million 'a's are checked, the first in one call
// and the second fed in pieces.
TEST(Sha256, BCryptGivesTheKnownDigests) {
  const auto empty = plat::Sha256Of("", 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, plat::ParseSha256Hex(
                        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  plat::Sha256 pieces;
  // "a" and then "bc" give the digest of "abc".
  pieces.Update("a", 1);
  pieces.Update("bc", 2);
  EXPECT_EQ(
      pieces.Finish(),
      plat::ParseSha256Hex("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  // Finish works once; a second call on the same object gives nothing.
  EXPECT_FALSE(pieces.Finish());  // finished once
  const std::string million(1000000, 'a');
  EXPECT_EQ(
      plat::Sha256Of(million.data(), million.size()),
      plat::ParseSha256Hex("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

}  // namespace
