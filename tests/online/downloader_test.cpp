/*
 * Tests DownloadToFile and the progress handler. Each fixture test gets its own local HttpServer
 * reachable under any host name through ScopedConnectTo, a temporary folder, and a TestDialog that
 * records what the download reports. The download's outcome is judged only by its result code, the
 * names and bytes left in the target folder, what the dialog recorded and the requests the server
 * saw. The cases cover which bodies count as whole and genuine, removal of stale temporaries, the
 * two cancel paths, room on a small stick, write and read-back faults, resuming a broken transfer,
 * and the arithmetic from a progress snapshot to percent, amount and speed.
 */
#include "online/downloader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "online/download_progress.h"
#include "platform/core/time.h"
#include "platform/core/wide_text.h"
#include "platform/crypto/sha256.h"
#include "tests/support/http_server.h"
#include "tests/support/scripted_faults.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs_mount.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HttpReply;
using testsupport::HttpServer;
using testsupport::ScopedConnectTo;

// A wizard dialog reduced to what a download uses.
class TestDialog : public DownloadDialog {
 public:
  // Keeps a copy of the snapshot, so the owning pointer may go; the lock matches the one the tests
  // take before reading messages and snapshots.
  void PostProgress(unsigned message, std::unique_ptr<FetchProgress> snapshot) override {
    std::lock_guard lock(mutex);
    messages.push_back(message);
    snapshots.push_back(*snapshot);
  }
  plat::Rect ProgressRect() const override { return {40, 440 - 75, 630 - 40, 440 - 40}; }
  // Counted so a test can require exactly one disable per DownloadToFile call, whatever its
  // result.
  void DisableCancelButton() override { ++cancelDisabled; }
  void InvalidateAll() override { ++invalidations; }
  // Compared before and after OnDownloadProgress to show the bar is drawn within that call.
  void DrawProgressNow() override { ++barsDrawn; }
  void ShowStickCheck(bool running) override {
    std::lock_guard lock(mutex);
    stickChecks.push_back(running);
  }

  std::mutex mutex;
  // Cleared between cases by the read-back test so each case sees only its own sequence.
  std::vector<bool> stickChecks;  // each ShowStickCheck, in order
  std::vector<unsigned> messages;
  std::vector<FetchProgress> snapshots;
  std::atomic<int> cancelDisabled{0};
  std::atomic<int> invalidations{0};
  int barsDrawn = 0;
};

// Goes through the path's narrow bytes, so a non-UTF-8 name would not round-trip.
std::wstring Wide(const fs::path& path) {
  return plat::DecodeUtf8(path.string());
}

// Reads the file as raw bytes; if it cannot be opened nothing is copied and the result is empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Lists one level, dotfiles and folders included, sorted so comparisons with literal vectors do
// not depend on directory order.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A package: the magic, then filler.
std::string Package(std::size_t size) {
  // Built with an explicit length because the magic starts with a NUL that would end a C string.
  // Filler byte i is i*13+7 as a char: 7, 20, 33, and so on; a size below 4 still yields the
  // 4-byte magic.
  std::string body("\0PBP", 4);
  for (std::size_t i = 0; body.size() < size; ++i) body.push_back(static_cast<char>(i * 13 + 7));
  return body;
}

// Lowercase hex, two characters per byte, so a SHA-256 digest gives 64 characters; pair holds two
// digits and the terminator.
std::string HexSha256(const std::string& data) {
  const auto digest = plat::Sha256Of(data.data(), data.size());
  std::string hex;
  char pair[3];
  for (const std::uint8_t b : *digest) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

std::string Upper(std::string text) {
  // The cast to unsigned char keeps bytes above 127 valid for toupper.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A 200 reply without the package magic; the cases expect it to be refused rather than installed.
constexpr char kSignInPage[] =
    "<!DOCTYPE html>\n<html><head><title>Sign in to the hotel network</title></head>\n"
    "<body><form method=post><input name=room></form></body></html>\n";

class Download : public testing::Test {
 protected:
  HttpServer server_;
  // Must stay declared after server_, since members are built in declaration order and the mapping
  // needs the running server.
  ScopedConnectTo mapping_{server_};
  testsupport::TempDir dir_;
  TestDialog dialog_;
};

// The cases share one folder and run in order: the first writes EBOOT.PBP, and every later failure
// must leave exactly that file and Folder.
TEST_F(Download, ResultsAndWhatIsLeftOnDisk) {
  const std::string package = Package(300000);
  server_.Serve("/pkg", HttpReply::Ok(package));
  server_.Serve("/missing", HttpReply::Status(404, "error page"));
  HttpReply broken = HttpReply::Ok(package);
  broken.dropAfter = 100000;
  server_.Serve("/broken", broken);
  fs::create_directory(dir_.path() / "Folder");

  struct Case {
    const char* what;
    const wchar_t* url;
    std::string target;  // below the temporary folder
    int result;
    std::vector<std::string> files;  // in the temporary folder afterwards
  };
  const Case cases[] = {
      {"package",
       L"http://files.example/pkg",
       "EBOOT.PBP",
       DOWNLOAD_WRITTEN,
       {"EBOOT.PBP", "Folder"}},
      {"error page",
       L"http://files.example/missing",
       "ERR.PBP",
       DOWNLOAD_NOTHING_RECEIVED,
       {"EBOOT.PBP", "Folder"}},
      {"dropped transfer",
       L"http://files.example/broken",
       "DROP.PBP",
       DOWNLOAD_NOTHING_RECEIVED,
       {"EBOOT.PBP", "Folder"}},
      {"target in a missing folder",
       L"http://files.example/pkg",
       "Nowhere/EBOOT.PBP",
       DOWNLOAD_NOT_WRITTEN,
       {"EBOOT.PBP", "Folder"}},
      {"target is a folder",
       L"http://files.example/pkg",
       "Folder",
       DOWNLOAD_NOT_WRITTEN,
       {"EBOOT.PBP", "Folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Separators are backslashes; '/' inside a case target such as "Nowhere/EBOOT.PBP" is turned
    // into one too.
    std::wstring target = Wide(dir_.path()) + L"\\" + Wide(c.target);
    std::replace(target.begin(), target.end(), L'/', L'\\');
    // cancelDisabled accumulates over the cases, so each call is measured from its own starting
    // value.
    const int before = dialog_.cancelDisabled;
    EXPECT_EQ(DownloadToFile(dialog_, nullptr, c.url, target), c.result);
    EXPECT_EQ(Names(dir_.path()).size(), c.files.size());
    for (const auto& name : c.files) EXPECT_TRUE(fs::exists(dir_.path() / name)) << name;
    EXPECT_EQ(dialog_.cancelDisabled, before + 1);
    EXPECT_FALSE(dialog_.m_download.HasDownload());
  }
  // Still the first case's bytes, so none of the failing downloads touched the existing package.
  EXPECT_EQ(ReadFile(dir_.path() / "EBOOT.PBP"), package);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "Folder"));
}

// Only a package that arrived whole and genuine replaces the old one.
TEST_F(Download, OnlyWholeGenuinePackagesAreWritten) {
  const std::string package = Package(200000);
  const std::string digest = HexSha256(package);
  std::string wrongDigest = digest;
  // Flips one hex digit so it surely differs: a '0' there becomes '1', anything else becomes '0'.
  wrongDigest[10] = wrongDigest[10] == '0' ? '1' : '0';

  HttpReply closeDelimited = HttpReply::Ok(package);
  closeDelimited.framing = HttpReply::Framing::kClose;
  HttpReply closeCut = closeDelimited;
  // 120000 of the 200000 bytes, with nothing but the close to end them.
  closeCut.body.resize(120000);
  HttpReply malformed = HttpReply::Chunked(package);
  malformed.malformedChunk = true;
  HttpReply chunkCut = HttpReply::Chunked(package);
  chunkCut.noLastChunk = true;
  HttpReply lengthCut = HttpReply::Ok(package);
  // Announces 201000 bytes but sends only the 200000 of the body.
  lengthCut.contentLength = package.size() + 1000;

  struct Case {
    const char* what;
    HttpReply reply;
    std::string fragment;  // added to the address
    int result;
  };
  // "whole but close-delimited" is expected to be refused even though every byte arrives; "digest
  // too short" drops one hex digit, giving 63.
  const Case cases[] = {
      {"package with Content-Length", HttpReply::Ok(package), "", DOWNLOAD_WRITTEN},
      {"chunked package", HttpReply::Chunked(package), "", DOWNLOAD_WRITTEN},
      {"matching digest", HttpReply::Ok(package), "#sha256=" + digest, DOWNLOAD_WRITTEN},
      {"digest in capitals", HttpReply::Ok(package), "#sha256=" + Upper(digest), DOWNLOAD_WRITTEN},
      {"another fragment", HttpReply::Ok(package), "#top", DOWNLOAD_WRITTEN},
      {"empty body", HttpReply::Ok(""), "", DOWNLOAD_NOTHING_RECEIVED},
      {"captive sign-in page", HttpReply::Ok(kSignInPage), "", DOWNLOAD_NOTHING_RECEIVED},
      {"magic only in part", HttpReply::Ok(std::string("\0PB", 3)), "", DOWNLOAD_NOTHING_RECEIVED},
      {"whole but close-delimited", closeDelimited, "", DOWNLOAD_NOTHING_RECEIVED},
      {"close-delimited cut short", closeCut, "", DOWNLOAD_NOTHING_RECEIVED},
      {"malformed chunk", malformed, "", DOWNLOAD_NOTHING_RECEIVED},
      {"chunked without its last chunk", chunkCut, "", DOWNLOAD_NOTHING_RECEIVED},
      {"shorter than its Content-Length", lengthCut, "", DOWNLOAD_NOTHING_RECEIVED},
      {"digest does not match", HttpReply::Ok(package), "#sha256=" + wrongDigest,
       DOWNLOAD_NOTHING_RECEIVED},
      {"digest too short", HttpReply::Ok(package), "#sha256=" + digest.substr(1),
       DOWNLOAD_NOTHING_RECEIVED},
  };
  const fs::path eboot = dir_.path() / "EBOOT.PBP";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten before each case so a refused download is visible as this text remaining.
    std::ofstream(eboot, std::ios::binary | std::ios::trunc) << "old package";
    server_.Serve("/p", c.reply);
    const std::wstring url = L"http://files.example/p" + plat::DecodeUtf8(c.fragment);
    EXPECT_EQ(DownloadToFile(dialog_, nullptr, url, Wide(eboot)), c.result);
    EXPECT_EQ(ReadFile(eboot), c.result == DOWNLOAD_WRITTEN ? package : "old package");
    // Only the target is left after success or failure, so no temporary file outlives a call.
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"EBOOT.PBP"});
  }
  for (const auto& seen : server_.Requests()) EXPECT_EQ(seen.target, "/p");  // no fragment sent
}

TEST_F(Download, StaleTemporariesBesideTheTargetGoFirst) {
  const std::string package = Package(1000);
  server_.Serve("/p", HttpReply::Ok(package));
  // Expected afterwards: only the two files named after this target plus six characters go; the
  // other target's temporary, the unrelated file and the folder with the matching prefix all stay.
  for (const char* name : {".EBOOT.PBP.a1B2c3", ".EBOOT.PBP.zzzzzz", ".OTHER.PBP.a1B2c3", "note"})
    std::ofstream(dir_.path() / name) << "left over";
  fs::create_directory(dir_.path() / ".EBOOT.PBP.folder");
  EXPECT_EQ(
      DownloadToFile(dialog_, nullptr, L"http://f.example/p", Wide(dir_.path() / "EBOOT.PBP")),
      DOWNLOAD_WRITTEN);
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{".EBOOT.PBP.folder", ".OTHER.PBP.a1B2c3",
                                                          "EBOOT.PBP", "note"}));
}

// The server holds its headers for 600 ms and cancel is pressed at 250 ms, inside that wait. The
// failing address must then report DOWNLOAD_CANCELLED, while the working one still reports
// DOWNLOAD_WRITTEN.
TEST_F(Download, CancelMarkOnlyNamesAFailure) {
  HttpReply slowFailure = HttpReply::Status(404);
  slowFailure.headerDelayMs = 600;
  server_.Serve("/fails", slowFailure);
  HttpReply slowSuccess = HttpReply::Ok(Package(100));
  slowSuccess.headerDelayMs = 600;
  server_.Serve("/works", slowSuccess);
  const std::wstring target = Wide(dir_.path()) + L"\\EBOOT.PBP";

  for (const auto& [url, result] : {std::pair{L"http://f.example/fails", DOWNLOAD_CANCELLED},
                                    std::pair{L"http://f.example/works", DOWNLOAD_WRITTEN}}) {
    std::thread pressCancel([&] {
      plat::SleepMs(250);
      // True means a download was running to receive the mark.
      EXPECT_TRUE(dialog_.m_download.SetCancelled());
    });
    EXPECT_EQ(DownloadToFile(dialog_, nullptr, url, target), result);
    pressCancel.join();
  }
  EXPECT_EQ(ReadFile(dir_.path() / "EBOOT.PBP"), Package(100));
  // With no download in progress the mark has nothing to land on.
  EXPECT_FALSE(dialog_.m_download.SetCancelled());  // no download any more
}

// The kill event fires at 400 ms while the reply stalls after 20000 of its 50000 bytes for a
// minute; the call must return on the event, not on the stall.
TEST_F(Download, CancelEventStopsTheTransferAndLeavesNoFile) {
  HttpReply stall = HttpReply::Ok(std::string(50000, 'x'));
  stall.stallAfter = 20000;
  stall.stallMs = 60000;
  server_.Serve("/stall", stall);
  plat::Event kill;
  std::thread killer([&] {
    plat::SleepMs(400);
    kill.Set();
  });
  EXPECT_EQ(
      DownloadToFile(dialog_, &kill, L"http://f.example/stall", Wide(dir_.path()) + L"\\E.PBP"),
      DOWNLOAD_NOTHING_RECEIVED);
  killer.join();
  server_.EndStalls();
  EXPECT_TRUE(fs::is_empty(dir_.path()));
  // The first snapshot went to the dialog under the download message.
  std::lock_guard lock(dialog_.mutex);
  ASSERT_FALSE(dialog_.messages.empty());
  EXPECT_EQ(dialog_.messages[0], WM_DOWNLOAD_PROGRESS);
  // The first snapshot is posted before any body byte is counted.
  EXPECT_EQ(dialog_.snapshots[0].bytesReceived, 0u);
}

// A 1 MiB tmpfs stands for the stick; the test is skipped where it cannot be mounted.
TEST_F(Download, PackagesTheStickCannotTakeAreRefusedAndRoomIsMadeOnlyWhenNeeded) {
  testsupport::TmpfsMount stick("size=1m");
  if (!stick.Mounted()) GTEST_SKIP() << stick.Reason();
  const fs::path eboot = stick.path() / "EBOOT.PBP";
  const std::wstring target = Wide(eboot);
  // 3 << 20 is 3 MiB, three times the whole stick, so no amount of deleting makes room.
  server_.Serve("/big", HttpReply::Ok(Package(3 << 20)));
  server_.Serve("/bigchunks", HttpReply::Chunked(Package(3 << 20)));

  // Larger than the free room and the old package together: refused, by
  // its Content-Length or while its chunks arrive.
  std::ofstream(eboot) << "old version";
  for (const wchar_t* url : {L"http://f.example/big", L"http://f.example/bigchunks"}) {
    EXPECT_EQ(DownloadToFile(dialog_, nullptr, url, target), DOWNLOAD_NOT_WRITTEN);
    EXPECT_EQ(ReadFile(eboot), "old version");
    EXPECT_EQ(Names(stick.path()), std::vector<std::string>{"EBOOT.PBP"});
  }

  // Room only once the old package is gone: it goes, and the new one comes.
  const std::string old = Package(600 << 10);
  // Old 600 KiB plus new 700 KiB is 1300 KiB, over the 1024 KiB stick, while the new one alone
  // fits: room appears only once the old file is removed.
  const std::string package = Package(700 << 10);
  std::ofstream(eboot, std::ios::binary) << old;
  server_.Serve("/fits", HttpReply::Ok(package));
  EXPECT_EQ(DownloadToFile(dialog_, nullptr, L"http://f.example/fits", target), DOWNLOAD_WRITTEN);
  EXPECT_EQ(ReadFile(eboot), package);
  EXPECT_EQ(Names(stick.path()), std::vector<std::string>{"EBOOT.PBP"});
}

// A package that arrived whole but cannot be written: the package that was
// on the stick stays as it was and nothing else is left there.
TEST_F(Download, WriteFaultsKeepThePreviousPackage) {
  struct Case {
    const char* name;
    int create, write, fsync, rename;
    std::uint64_t writeLimit;
  };
  // Zero in an errno field and this limit in writeLimit mean no fault at that step.
  constexpr std::uint64_t kAll = testsupport::ScriptedFaults::kNoLimit;
  const Case cases[] = {
      {"read-only stick", EROFS, 0, 0, 0, kAll}, {"I/O error on write", 0, EIO, 0, 0, kAll},
      {"full after 64 KiB", 0, 0, 0, 0, 65536},  {"I/O error on fsync", 0, 0, EIO, 0, kAll},
      {"failed rename", 0, 0, 0, EXDEV, kAll},
  };
  server_.Serve("/pkg", HttpReply::Ok(Package(200000)));
  const fs::path folder = dir_.path() / "UPDATE";
  fs::create_directories(folder);
  std::ofstream(folder / "EBOOT.PBP") << "old version";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scoped to one iteration, so each case's faults end with it.
    testsupport::ScriptedFaults faults;
    faults.create = c.create;
    faults.write = c.write;
    faults.fsync = c.fsync;
    faults.rename = c.rename;
    // 65536 lets the first 64 KiB of the 200000-byte package be written and then fails, like a
    // full stick.
    faults.writeLimit = c.writeLimit;
    EXPECT_EQ(
        DownloadToFile(dialog_, nullptr, L"http://f.example/pkg", Wide(folder) + L"\\EBOOT.PBP"),
        DOWNLOAD_NOT_WRITTEN);
    EXPECT_EQ(ReadFile(folder / "EBOOT.PBP"), "old version");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"EBOOT.PBP"});
  }
}

// The package is read back from the stick once written: bytes the stick
// gives back otherwise, or not at all, fail the download and the file goes.
TEST_F(Download, APackageTheStickDoesNotGiveBackIsRemoved) {
  // 700 << 10 is 716800 bytes; the corrupting case changes every byte from offset 307200 (300 <<
  // 10) on.
  const std::string package = Package(700 << 10);
  server_.Serve("/pkg", HttpReply::Ok(package));
  const fs::path eboot = dir_.path() / "EBOOT.PBP";
  struct Case {
    const char* what;
    std::function<int(std::uint64_t, std::byte*, std::size_t)> onRead;
    int result;
  };
  const Case cases[] = {
      {"a genuine stick", nullptr, DOWNLOAD_WRITTEN},
      {"other bytes past 300 KiB",
       [](std::uint64_t offset, std::byte* data, std::size_t size) {
         for (std::size_t i = 0; i < size; ++i) {
           // The offset is of the file, so the test adds the index within this read to find each
           // byte's position.
           if (offset + i >= 300 << 10) data[i] = std::byte{0xFF};
         }
         return 0;
       },
       DOWNLOAD_NOT_KEPT},
      {"a read error", [](std::uint64_t, std::byte*, std::size_t) { return EIO; },
       DOWNLOAD_NOT_KEPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(dialog_.mutex);
      dialog_.stickChecks.clear();
      dialog_.snapshots.clear();
    }
    testsupport::ScriptedFaults faults;
    faults.onRead = c.onRead;
    EXPECT_EQ(DownloadToFile(dialog_, nullptr, L"http://f.example/pkg", Wide(eboot)), c.result);
    // Even the genuine case must read the file back.
    EXPECT_GT(faults.reads, 0);
    EXPECT_EQ(fs::exists(eboot), c.result == DOWNLOAD_WRITTEN);
    // After a failed read-back the folder is empty: the earlier case's package was already
    // replaced, and the new file is removed.
    EXPECT_EQ(Names(dir_.path()).size(), c.result == DOWNLOAD_WRITTEN ? 1u : 0u);
    std::lock_guard lock(dialog_.mutex);
    // The check is shown as running, then as finished, once each.
    EXPECT_EQ(dialog_.stickChecks, (std::vector<bool>{true, false}));
    if (c.result == DOWNLOAD_WRITTEN) {
      // The bar ends at the whole package read back.
      EXPECT_EQ(dialog_.snapshots.back().bytesReceived, package.size());
      EXPECT_EQ(dialog_.m_expectedBytes, package.size());
    }
  }
}

// A transfer that broke off mid-body is continued by the next download of
// the same address where the server sends exactly the rest of the same body;
// anything else starts over. The digest covers the whole body either way.
TEST_F(Download, ABrokenOffTransferAsksOnlyForTheRest) {
  // other is 380003 bytes, so a restart with it can be told from the first body by size and
  // content.
  const std::string package = Package(400000);
  const std::string other = Package(380000) + "new";
  const std::string url = "http://f.example/pkg#sha256=" + HexSha256(package);
  constexpr std::uint64_t kDropAt = 150000;
  const auto withHeaders = [](HttpReply reply, std::vector<std::pair<std::string, std::string>> h) {
    reply.headers = std::move(h);
    return reply;
  };
  const std::vector<std::pair<std::string, std::string>> etag{{"ETag", "\"v1\""}};
  const std::vector<std::pair<std::string, std::string>> date{
      {"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}};
  HttpReply honours = withHeaders(HttpReply::Ok(package), etag);
  honours.honourRanges = true;
  HttpReply honoursDate = withHeaders(HttpReply::Ok(package), date);
  honoursDate.honourRanges = true;
  HttpReply changed = withHeaders(HttpReply::Ok(other), {{"ETag", "\"v2\""}});
  changed.honourRanges = true;
  HttpReply wrongRange =
      withHeaders(HttpReply::Status(206, package.substr(1000)),
                  {{"Content-Range", "bytes 1000-399999/400000"}, {"ETag", "\"v1\""}});

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> firstHeaders;
    std::vector<HttpReply> then;  // the replies after the broken one
    std::string ifRange;          // the second request's, empty: no range asked
    std::string installed;        // the digest of the address is the package's
    int requests;
  };
  const Case cases[] = {
      {"the range honoured", etag, {honours}, "\"v1\"", package, 2},
      {"Last-Modified as the validator", date, {honoursDate}, date[0].second, package, 2},
      {"ranges ignored", etag, {withHeaders(HttpReply::Ok(package), etag)}, "\"v1\"", package, 2},
      {"a range that does not continue",
       etag,
       {wrongRange, HttpReply::Ok(package)},
       "\"v1\"",
       package,
       3},
      {"a weak ETag is no validator", {{"ETag", "W/\"v1\""}}, {honours}, "", package, 2},
      {"no validator", {}, {honours}, "", package, 2},
      {"the ETag changed", etag, {changed}, "\"v1\"", other, 2},
  };
  const fs::path eboot = dir_.path() / "EBOOT.PBP";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A server per case, so its request list and ServeOnce queue start empty.
    HttpServer server;
    ScopedConnectTo mapping(server);
    HttpReply broken = withHeaders(HttpReply::Ok(package), c.firstHeaders);
    broken.dropAfter = kDropAt;
    server.ServeOnce("/pkg", broken);
    for (std::size_t i = 0; i + 1 < c.then.size(); ++i) server.ServeOnce("/pkg", c.then[i]);
    // The first request gets the broken reply, each middle reply is served once, and the last
    // reply answers every later request.
    server.Serve("/pkg", c.then.back());
    const std::wstring address =
        c.installed == package ? plat::DecodeUtf8(url) : L"http://f.example/pkg";
    BrokenBody resume;
    EXPECT_EQ(DownloadToFile(dialog_, nullptr, address, Wide(eboot), &resume),
              DOWNLOAD_NOTHING_RECEIVED);
    // Bytes are held for resuming only when the first reply carried a strong validator.
    EXPECT_EQ(resume.size != 0, !c.ifRange.empty());
    const std::uint64_t held = resume.size;
    EXPECT_EQ(DownloadToFile(dialog_, nullptr, address, Wide(eboot), &resume), DOWNLOAD_WRITTEN);
    EXPECT_EQ(ReadFile(eboot), c.installed);
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.requests));
    EXPECT_EQ(seen[0].raw.find("Range:"), std::string::npos);
    if (c.ifRange.empty()) {
      EXPECT_EQ(seen[1].raw.find("Range:"), std::string::npos) << seen[1].raw;
    } else {
      // Uses the held count, not kDropAt, so the check holds whatever number of bytes were kept
      // before the break.
      const std::string asked = "\r\nRange: bytes=" + std::to_string(held) + "-\r\n";
      EXPECT_NE(seen[1].raw.find(asked), std::string::npos) << seen[1].raw;
      EXPECT_NE(seen[1].raw.find("\r\nIf-Range: " + c.ifRange + "\r\n"), std::string::npos)
          << seen[1].raw;
    }
    // The third request follows a 206 that began at 1000 instead of the held offset, and it must
    // ask for the whole body.
    if (c.requests == 3) {
      EXPECT_EQ(seen[2].raw.find("Range:"), std::string::npos);
    }
    EXPECT_EQ(resume.size, 0u);  // nothing is left to resume
  }
}

// Worked values: 1234567 bytes in 3 s of 2500000 give 49.38268%, an amount of 1234567/1000 =
// 1234K, and 1234567/3/1024 = 401.9, shown as 401K/s. With zero seconds the speed is 0 and the
// text drops the "@" part. With nothing expected the percent is 0, and over the expected size it
// passes 100 (120%).
TEST(DownloadProgress, SnapshotsBecomePercentAmountAndSpeed) {
  struct Case {
    std::uint64_t bytes;
    std::int64_t seconds;
    std::uint32_t expected;
    float percent;
    int speed;
    const wchar_t* text;
  };
  const Case cases[] = {
      {1234567, 3, 2500000, 49.38268f, 401, L"1234K of 2500K @ 401K/s"},
      {0, 0, 2500000, 0.0f, 0, L"0K of 2500K"},
      {800000, 0, 2500000, 32.0f, 0, L"800K of 2500K"},
      {3000000, 2, 2500000, 120.0f, 1464, L"3000K of 2500K @ 1464K/s"},
      {5000, 1, 0, 0.0f, 4, L"5K of 0K @ 4K/s"},
  };
  for (const Case& c : cases) {
    TestDialog dialog;
    dialog.m_expectedBytes = c.expected;
    auto snapshot = std::make_unique<FetchProgress>();
    snapshot->bytesReceived = c.bytes;
    snapshot->elapsedSeconds = c.seconds;
    const int drawn = dialog.barsDrawn;
    EXPECT_EQ(OnDownloadProgress(dialog, std::move(snapshot)), 0);
    // Drawn within the handler, not later.
    EXPECT_EQ(dialog.barsDrawn, drawn + 1);  // at once
    EXPECT_NEAR(dialog.m_progressPercent.load(), c.percent, 0.001);
    EXPECT_EQ(dialog.m_progressBytes, static_cast<int>(c.bytes));
    EXPECT_EQ(dialog.m_progressSpeed, c.speed);
    // The text is built from the stored byte count and speed, so it checks the values the handler
    // kept.
    EXPECT_EQ(DownloadProgressText(dialog.m_progressBytes, c.expected, dialog.m_progressSpeed),
              c.text);
  }
}

}  // namespace
