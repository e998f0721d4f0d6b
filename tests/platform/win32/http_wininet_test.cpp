// WinINet against the test server on 127.0.0.1:80, the one port the
// program's addresses use. Binding it needs root on the Linux host that
// runs Wine; without it the suite says so and skips.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/time.h"
#include "platform/net/http.h"
#include "tests/support/http_server.h"

namespace {

using testsupport::HttpReply;
using testsupport::HttpServer;
namespace http_error = plat::http_error;

// Starts the test server on port 80 before each test. If binding throws, the test is skipped
// before its body runs.
class WinInet : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      server_ = std::make_unique<HttpServer>(80);
    } catch (const std::exception& e) {
      GTEST_SKIP() << e.what() << " (port 80 needs root)";
    }
  }

  // GET target; the body read in reads of readSize bytes.
  int Fetch(const std::wstring& target, std::string& body, int& status,
            std::size_t readSize = 8192) {
    // Every request shares the session and the abort flag of the fixture.
    plat::HttpRequest request(session_, &abort_);
    body.clear();
    // Cleared first so nothing from an earlier fetch remains. It returns 0 on success or the code
    // of the first step that failed, keeping whatever part of the body had already arrived.
    status = 0;
    if (const int code = request.Open(L"127.0.0.1", 80, target); code != 0) return code;
    if (const int code = request.Send(); code != 0) return code;
    // The status is known only after Send; a failure before that leaves it 0.
    status = request.StatusCode();
    std::string buffer(readSize, '\0');
    for (;;) {
      std::size_t got = 0;
      if (const int code = request.Read(buffer.data(), buffer.size(), &got); code != 0) return code;
      // A read of zero bytes marks the end of the body.
      if (got == 0) return 0;
      body.append(buffer, 0, got);
    }
  }

  std::unique_ptr<HttpServer> server_;
  // The agent string given here is what the server sees as the User-Agent.
  plat::HttpSession session_{L"ZOV Eziduz"};
  // Another thread may set this while a request blocks, as the abort test does.
  std::atomic<bool> abort_{false};
};

TEST_F(WinInet, FetchesTheWholeBodyWithTheAgentAndEscapedTarget) {
  server_->Serve("/doc", HttpReply::Ok("<root>hello</root>"));
  server_->Serve("/a%20b?x=%C3%BC", HttpReply::Ok("escaped"));
  std::string body;
  int status = 0;
  ASSERT_EQ(Fetch(L"/doc", body, status), 0);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(body, "<root>hello</root>");
  // The target is escaped on the way out: the space becomes %20 and U+00FC its UTF-8 bytes,
  // matching the path served above.
  ASSERT_EQ(Fetch(L"/a b?x=\x00FC", body, status), 0);
  EXPECT_EQ(body, "escaped");
  const auto seen = server_->Requests();
  ASSERT_GE(seen.size(), 2u);
  // The request before the last one is the fetch of /doc.
  EXPECT_EQ(seen[seen.size() - 2].userAgent, "ZOV Eziduz");
  EXPECT_EQ(seen[seen.size() - 2].host, "127.0.0.1");
}

TEST_F(WinInet, StatusCodesComeAsTheyAreAndRedirectsAreNotFollowed) {
  HttpReply moved = HttpReply::Status(302, "moved");
  moved.headers = {{"Location", "http://127.0.0.1/doc"}};
  server_->Serve("/moved", moved);
  server_->Serve("/empty", HttpReply::Ok(""));
  std::string body;
  int status = 0;
  // A 404 or a 302 is a status, not an error. The redirect is not followed, so /doc is never asked
  // for.
  EXPECT_EQ(Fetch(L"/nothing-here", body, status), 0);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(Fetch(L"/moved", body, status), 0);
  EXPECT_EQ(status, 302);
  EXPECT_EQ(server_->CountRequests("/doc"), 0u);
  EXPECT_EQ(Fetch(L"/empty", body, status), 0);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(body.empty());
}

TEST_F(WinInet, ALargeBodyArrivesByteForByte) {
  HttpReply big;
  // 3145735 bytes, read 8192 at a time: 384 full reads, one of 7 bytes and a closing read of zero.
  // Every 4099th byte is checked against the pattern.
  big.patternBytes = 3 * 1024 * 1024 + 7;
  server_->Serve("/big", big);
  std::string body;
  int status = 0;
  ASSERT_EQ(Fetch(L"/big", body, status, 8192), 0);
  ASSERT_EQ(body.size(), big.patternBytes);
  for (std::size_t i = 0; i < body.size(); i += 4099) {
    ASSERT_EQ(body[i], testsupport::PatternByte(i)) << "at " << i;
  }
}

TEST_F(WinInet, ACutBodyIsAnErrorNeverAShortSuccess) {
  HttpReply shortBody = HttpReply::Ok("only this");
  // A Content-Length of 5000 is declared but only 9 bytes are sent. The second reply closes the
  // connection after 70000 of its 200000 bytes.
  shortBody.contentLength = 5000;
  server_->Serve("/short", shortBody);
  HttpReply dropped;
  dropped.patternBytes = 200000;
  dropped.dropAfter = 70000;
  server_->Serve("/dropped", dropped);
  std::string body;
  int status = 0;
  EXPECT_NE(Fetch(L"/short", body, status), 0);
  EXPECT_NE(Fetch(L"/dropped", body, status), 0);
  EXPECT_LT(body.size(), 200000u);
}

TEST_F(WinInet, NobodyListeningCannotConnect) {
  plat::HttpRequest request(session_, &abort_);
  // Port 9 with nothing listening: Open succeeds, and the connection fails only at Send.
  ASSERT_EQ(request.Open(L"127.0.0.1", 9, L"/"), 0);  // discard: nothing listens
  EXPECT_EQ(request.Send(), http_error::kCannotConnect);
  EXPECT_EQ(request.StatusCode(), 0);
}

TEST_F(WinInet, ASilentServerTimesOut) {
  HttpReply slow = HttpReply::Ok("late");
  slow.headerDelayMs = 20000;  // the server's end wakes it
  server_->Serve("/slow", slow);
  // A receive time-out of 500 ms is far below the 20 s the headers are held back.
  session_.SetReceiveTimeoutMs(500);
  std::string body;
  int status = 0;
  // Windows reports the time-out as such; Wine 8 as an aborted connection.
  EXPECT_THAT(Fetch(L"/slow", body, status),
              testing::AnyOf(http_error::kTimeout, http_error::kConnectionAborted));
  EXPECT_EQ(status, 0);
}

// The abort flag closes the handles from the watching thread: a read that
// waits on a stalled body returns at once, cancelled.
TEST_F(WinInet, AnAbortEndsABlockedReadAsCancelled) {
  HttpReply stalled;
  stalled.patternBytes = 100000;
  // The headers and 1000 bytes arrive, so the status is already 200 when the body stalls for 30 s
  // and the flag is set after 300 ms.
  stalled.stallAfter = 1000;
  stalled.stallMs = 30000;
  server_->Serve("/stalled", stalled);
  std::thread aborter([this] {
    plat::SleepMs(300);
    abort_ = true;
  });
  std::string body;
  int status = 0;
  EXPECT_EQ(Fetch(L"/stalled", body, status), http_error::kCancelled);
  aborter.join();
  EXPECT_EQ(status, 200);
  EXPECT_LT(body.size(), 100000u);
}

}  // namespace

namespace {

TEST_F(WinInet, TheDeclaredLengthIsReported) {
  server_->Serve("/doc", HttpReply::Ok("abc"));
  plat::HttpRequest request(session_, &abort_);
  ASSERT_EQ(request.Open(L"127.0.0.1", 80, L"/doc"), 0);
  ASSERT_EQ(request.Send(), 0);
  // The length the reply declared, "abc", is 3.
  EXPECT_EQ(request.ContentLength(), std::optional<std::uint64_t>(3));
  EXPECT_TRUE(request.LengthDeclared());
}

// The rest of a body is asked for with Range and If-Range added to the
// request (HttpAddRequestHeaders); the answer's headers can be read.
TEST_F(WinInet, ARangeIsAskedForAndTheAnswersHeadersRead) {
  HttpReply reply = HttpReply::Ok("0123456789");
  reply.headers = {{"ETag", "\"v1\""}};
  reply.honourRanges = true;
  server_->Serve("/doc", reply);
  plat::HttpRequest request(session_, &abort_);
  ASSERT_EQ(request.Open(L"127.0.0.1", 80, L"/doc"), 0);
  // A validator holding CR LF is refused before anything is added to the request.
  EXPECT_FALSE(request.RequestRangeFrom(4, "bad\r\nX: y"));
  ASSERT_TRUE(request.RequestRangeFrom(4, "\"v1\""));
  ASSERT_EQ(request.Send(), 0);
  // From offset 4 of 10 bytes the server answers 206 with bytes 4-9, so the body is "456789".
  EXPECT_EQ(request.StatusCode(), 206);
  EXPECT_EQ(request.ResponseHeader("content-range"), std::optional<std::string>("bytes 4-9/10"));
  EXPECT_EQ(request.ResponseHeader("ETag"), std::optional<std::string>("\"v1\""));
  EXPECT_EQ(request.ResponseHeader("X-None"), std::nullopt);
  std::string body(16, '\0');
  std::size_t got = 0;
  ASSERT_EQ(request.Read(body.data(), body.size(), &got), 0);
  EXPECT_EQ(body.substr(0, got), "456789");
  const auto seen = server_->Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.back().raw.find("Range: bytes=4-\r\n"), std::string::npos) << seen.back().raw;
  EXPECT_NE(seen.back().raw.find("If-Range: \"v1\"\r\n"), std::string::npos) << seen.back().raw;
}

// A deadline and the low-speed limit end a transfer that crawls, as a time-out.
TEST_F(WinInet, TheDeadlineAndTheLowSpeedLimitEndACrawlingTransfer) {
  HttpReply crawl;
  crawl.patternBytes = 100000;
  crawl.paceBytes = 100;
  // 100 bytes every 200 ms is 500 bytes a second, so the 100000 bytes would take 200 s.
  crawl.paceMs = 200;
  server_->Serve("/crawl", crawl);
  std::string body;
  int status = 0;
  session_.SetDeadline(plat::TickMs() + 500);
  EXPECT_EQ(Fetch(L"/crawl", body, status), http_error::kTimeout);
  // The deadline is set back to 0, so the second time-out comes from the low-speed limit of 10000
  // bytes a second over 1 s.
  session_.SetDeadline(0);
  session_.SetLowSpeedLimit(10000, 1);
  EXPECT_EQ(Fetch(L"/crawl", body, status), http_error::kTimeout);
  EXPECT_LT(body.size(), 100000u);
}

// https never falls back to plain http: a plain server fails the handshake.
TEST_F(WinInet, HttpsToAPlainServerFailsAndNeverFallsBack) {
  server_->Serve("/doc", HttpReply::Ok("plain"));
  // A receive time-out of 1 s keeps a handshake that never completes from waiting long.
  session_.SetReceiveTimeoutMs(1000);
  plat::HttpRequest request(session_, &abort_);
  ASSERT_EQ(request.Open(plat::HttpScheme::kHttps, L"127.0.0.1", 80, L"/doc"), 0);
  EXPECT_NE(request.Send(), 0);
  EXPECT_EQ(request.StatusCode(), 0);
  // The plain server never receives a request for /doc.
  EXPECT_EQ(server_->CountRequests("/doc"), 0u);
}

}  // namespace
