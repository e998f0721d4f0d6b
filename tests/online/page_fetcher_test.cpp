#include "online/page_fetcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/core/event.h"
#include "platform/core/time.h"
#include "platform/core/wide_text.h"
#include "platform/net/http.h"
#include "platform/window/window_types.h"
#include "tests/online/recording_window.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"
#include "util/app_flags.h"

namespace {

using testsupport::HttpReply;
using testsupport::HttpServer;
using testsupport::ScopedConnectTo;

constexpr unsigned kProgressMessage = plat::kFirstPrivateMessage + 3;

std::string Bytes(const CPageFetcher& fetcher) {
  if (fetcher.ResultData() == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(fetcher.ResultData()), fetcher.ResultSize());
}

class PageFetcherTest : public testing::Test {
 protected:
  HttpServer server_;
  ScopedConnectTo mapping_{server_};
};

TEST_F(PageFetcherTest, OnlyA200AnswerIsASuccess) {
  server_.Serve("/page", HttpReply::Ok("<result>\nA=1\n</result>\n"));
  server_.Serve("/empty", HttpReply::Ok(""));
  server_.Serve("/missing", HttpReply::Status(404, "not here"));
  HttpReply moved = HttpReply::Status(302, "go there");
  moved.headers = {{"Location", "http://h.example/page"}};
  server_.Serve("/moved", moved);
  server_.Serve("/broken", HttpReply::Status(500, "oops"));

  struct Case {
    const wchar_t* url;
    int code;
    std::string body;
  };
  const Case cases[] = {
      {L"http://h.example/page", FETCH_OK, "<result>\nA=1\n</result>\n"},
      {L"http://h.example/empty", FETCH_OK, ""},
      {L"http://h.example/missing", FETCH_REQUEST_FAILED, ""},
      {L"http://h.example/moved", FETCH_REQUEST_FAILED, ""},
      {L"http://h.example/broken", FETCH_REQUEST_FAILED, ""},
  };
  for (const Case& c : cases) {
    CPageFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch(c.url, nullptr, nullptr, 0), c.code);
    EXPECT_EQ(Bytes(fetcher), c.body);
    EXPECT_EQ(fetcher.ResultSize(), c.body.size());
    if (c.body.empty()) {
      EXPECT_EQ(fetcher.ResultData(), nullptr);
    }
  }
  EXPECT_EQ(server_.CountRequests("/moved"), 1u);
  EXPECT_EQ(server_.CountRequests("/page"), 1u);
}

TEST_F(PageFetcherTest, EveryPlainUrlFormGoesToPort80) {
  server_.Serve("/", HttpReply::Ok("root"));
  server_.Serve("/port?q=1", HttpReply::Ok("port"));
  server_.Serve("/user", HttpReply::Ok("user"));
  struct Case {
    const wchar_t* url;
    std::string body;
  };
  const Case cases[] = {
      {L"http://h.example", "root"},
      {L"http://h.example:8080/port?q=1#frag", "port"},
      {L"http://me:secret@h.example/user", "user"},
  };
  for (const Case& c : cases) {
    CPageFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch(c.url, nullptr, nullptr, 0), FETCH_OK) << c.body;
    EXPECT_EQ(Bytes(fetcher), c.body);
  }
  for (const auto& seen : server_.Requests()) {
    EXPECT_EQ(seen.host, "h.example");  // no port: port 80 was asked for
    EXPECT_EQ(seen.userAgent, "ZOV Eziduz");
  }
}

TEST(SplitUrl, HostAndObject) {
  struct Case {
    const wchar_t* url;
    bool ok;
    const wchar_t* host;
    const wchar_t* object;
  };
  const Case cases[] = {
      {L"http://h.example/", true, L"h.example", L"/"},
      {L"http://h.example/a/b?c=d#frag", true, L"h.example", L"/a/b?c=d"},
      {L"ftp://h.example:21/x", true, L"h.example", L"/x"},
      {L"http://[::1]:8080/x", true, L"[::1]", L"/x"},
      {L"http://h.example?q/", true, L"h.example", L"/?q/"},
      {L"h.example/x", false, L"", L""},
      {L"http:///x", false, L"", L""},
      {L"", false, L"", L""},
  };
  for (const Case& c : cases) {
    std::wstring host = L"old", object = L"old";
    EXPECT_EQ(SplitUrl(c.url, host, object), c.ok);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(object, c.object);
  }
}

TEST(ParseFetchUrl, SchemeDecidesTheConnection) {
  struct Case {
    const wchar_t* url;
    bool ok;
    bool secure;
    unsigned port;
    const wchar_t* object;
  };
  const Case cases[] = {
      {L"http://h.example:8080/x", true, false, 80, L"/x"},
      {L"ftp://h.example/x", true, false, 80, L"/x"},
      {L"https://h.example/x#sha256=ab", true, true, 443, L"/x"},
      {L"HTTPS://h.example:8443?q", true, true, 8443, L"/?q"},
      {L"https://u:p@[::1]:9443/x", true, true, 9443, L"/x"},
      {L"https://h.example:/x", true, true, 443, L"/x"},
      {L"https://h.example:0/x", false, false, 0, L""},
      {L"https://h.example:70000/x", false, false, 0, L""},
      {L"https://h.example:44a/x", false, false, 0, L""},
  };
  for (const Case& c : cases) {
    const auto address = ParseFetchUrl(c.url);
    ASSERT_EQ(address.has_value(), c.ok) << plat::EncodeUtf8(c.url);
    if (!address) continue;
    EXPECT_EQ(address->secure, c.secure);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->object, c.object);
  }
}

// https goes over verified TLS to its own port; a certificate that does not
// verify is a failure, never a reason to try plain HTTP.
TEST(PageFetcherTls, HttpsIsVerifiedAndNeverFallsBack) {
  testsupport::TestCertificates certificates({"files.swaymo.example"});
  ASSERT_TRUE(certificates.ok()) << "needs the openssl command";
  HttpServer secure(certificates);
  HttpServer plain;
  secure.Serve("/p", HttpReply::Ok("over tls"));
  plain.Serve("/p", HttpReply::Ok("in the clear"));
  ScopedConnectTo mapping(secure.ConnectToAnyHost(443) + "," + secure.ConnectToAnyHost(8443) + "," +
                          plain.ConnectToAnyHost(80));
  struct Case {
    const char* what;
    const char* caFile;  // SSL_CERT_FILE
    const wchar_t* url;
    int code;
  };
  const std::string ca = certificates.caFile();
  const Case cases[] = {
      {"our CA", ca.c_str(), L"https://files.swaymo.example/p", FETCH_OK},
      {"a named port", ca.c_str(), L"https://files.swaymo.example:8443/p", FETCH_OK},
      {"the system's CAs only", nullptr, L"https://files.swaymo.example/p", FETCH_REQUEST_FAILED},
      {"another host's name", ca.c_str(), L"https://other.swaymo.example/p", FETCH_REQUEST_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScopedEnv bundle("SSL_CERT_FILE", c.caFile);
    CPageFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch(c.url, nullptr, nullptr, 0), c.code);
    EXPECT_EQ(Bytes(fetcher), c.code == FETCH_OK ? "over tls" : "");
  }
  EXPECT_EQ(plain.CountRequests("/p"), 0u);
}

// Limits end what would otherwise never end: an endless body, a length no
// caller can take, a server that drips.
TEST_F(PageFetcherTest, LimitsEndTransfersThatWouldNotEnd) {
  HttpReply endless;
  endless.endless = true;
  server_.Serve("/endless", endless);
  HttpReply huge;
  huge.patternBytes = 64u << 20;
  huge.stallAfter = 0;
  huge.stallMs = 60000;  // nothing of the body is needed to refuse it
  server_.Serve("/huge", huge);
  HttpReply drip = HttpReply::Ok(std::string(100000, 'd'));
  drip.paceBytes = 1;
  drip.paceMs = 300;
  server_.Serve("/drip", drip);
  HttpReply slowHead = HttpReply::Ok("late");
  slowHead.headerDelayMs = 60000;
  server_.Serve("/slowhead", slowHead);

  FetchLimits small;
  small.maxBytes = 1 << 20;
  FetchLimits deadline;
  deadline.deadlineMs = 1500;
  FetchLimits slow;
  slow.lowSpeedBytesPerSecond = 1024;
  slow.lowSpeedSeconds = 1;
  struct Case {
    const char* what;
    const wchar_t* url;
    FetchLimits limits;
    int code;
  };
  const Case cases[] = {
      {"endless body", L"http://h.example/endless", small, FETCH_TOO_LARGE},
      {"declared too large", L"http://h.example/huge", small, FETCH_TOO_LARGE},
      {"drip past the deadline", L"http://h.example/drip", deadline, FETCH_READ_ERROR},
      {"silent past the deadline", L"http://h.example/slowhead", deadline, FETCH_REQUEST_FAILED},
      {"drip below the low speed", L"http://h.example/drip", slow, FETCH_READ_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = plat::TickMs();
    CPageFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch(c.url, nullptr, nullptr, 0, c.limits), c.code);
    EXPECT_LT(plat::TickMs() - start, 6000u);
    EXPECT_EQ(fetcher.ResultSize(), 0u);
  }
  server_.EndStalls();
}

TEST_F(PageFetcherTest, FailuresBeforeOrDuringTheBody) {
  HttpReply shortBody = HttpReply::Ok(std::string(5000, 'x'));
  shortBody.contentLength = 9000;
  server_.Serve("/short", shortBody);
  HttpReply dropped;
  dropped.patternBytes = 1 << 20;
  dropped.dropAfter = 300000;
  server_.Serve("/dropped", dropped);

  for (const wchar_t* url : {L"http://h.example/short", L"http://h.example/dropped"}) {
    CPageFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch(url, nullptr, nullptr, 0), FETCH_READ_ERROR);
    EXPECT_EQ(fetcher.ResultData(), nullptr);
    EXPECT_EQ(fetcher.ResultSize(), 0u);
  }
  CPageFetcher fetcher;
  EXPECT_EQ(fetcher.Fetch(L"", nullptr, nullptr, 0), FETCH_REQUEST_FAILED);
  EXPECT_EQ(fetcher.Fetch(L"not a url", nullptr, nullptr, 0), FETCH_REQUEST_FAILED);
}

TEST(PageFetcher, RefusedConnectionIsARequestFailureAfterOneReconnect) {
  ScopedConnectTo nobody(":80:127.0.0.1:1");  // nothing listens on port 1
  CPageFetcher fetcher;
  const auto start = plat::TickMs();
  EXPECT_EQ(fetcher.Fetch(L"http://h.example/", nullptr, nullptr, 0), FETCH_REQUEST_FAILED);
  // The reconnect makes two attempts with a one-second back-off between.
  EXPECT_GE(plat::TickMs() - start, 900u);
  EXPECT_EQ(fetcher.ResultData(), nullptr);
}

TEST_F(PageFetcherTest, ATimeOutIsRetriedOnceWithTheHostAsAgent) {
  plat::HttpSession::SetDefaultReceiveTimeoutMs(300);
  HttpReply stalled = HttpReply::Ok("late");
  stalled.headerDelayMs = 30000;
  server_.ServeOnce("/doc", stalled);
  server_.Serve("/doc", HttpReply::Ok("second time"));
  CPageFetcher fetcher;
  const auto start = plat::TickMs();
  EXPECT_EQ(fetcher.Fetch(L"http://h.example/doc", nullptr, nullptr, 0), FETCH_OK);
  EXPECT_GE(plat::TickMs() - start, 1000u + 300u);
  plat::HttpSession::SetDefaultReceiveTimeoutMs(60000);
  EXPECT_EQ(Bytes(fetcher), "second time");
  const auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].userAgent, "ZOV Eziduz");
  EXPECT_EQ(seen[1].userAgent, "h.example");
  server_.EndStalls();
}

TEST_F(PageFetcherTest, CancelDuringAStall) {
  HttpReply headStall = HttpReply::Ok("late");
  headStall.headerDelayMs = 60000;
  server_.Serve("/head", headStall);
  HttpReply bodyStall = HttpReply::Ok(std::string(30000, 'b'));
  bodyStall.stallAfter = 20000;
  bodyStall.stallMs = 60000;
  server_.Serve("/body", bodyStall);

  struct Case {
    const wchar_t* url;
    int code;
    std::uint64_t bytes;
  };
  for (const Case& c : {Case{L"http://h.example/head", FETCH_REQUEST_FAILED, 0},
                        Case{L"http://h.example/body", FETCH_CANCELLED, 20000}}) {
    plat::Event cancel;
    std::atomic<std::uint64_t> cancelledAt{0};
    std::thread canceller([&] {
      plat::SleepMs(500);
      cancelledAt = plat::TickMs();
      cancel.Set();
    });
    CPageFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch(c.url, nullptr, &cancel, 0), c.code);
    const std::uint64_t took = plat::TickMs() - cancelledAt.load();
    canceller.join();
    EXPECT_LT(took, 3000u);  // 200 ms poll plus about 50 ms on a quiet machine
    EXPECT_EQ(fetcher.ResultSize(), c.bytes);
    EXPECT_EQ(Bytes(fetcher), std::string(c.bytes, 'b'));
  }
  server_.EndStalls();
}

TEST_F(PageFetcherTest, LargeBodyArrivesWhole) {
  HttpReply big;
  big.patternBytes = (24u << 20) + 12345;
  server_.Serve("/big", big);
  CPageFetcher fetcher;
  ASSERT_EQ(fetcher.Fetch(L"http://h.example/big", nullptr, nullptr, 0), FETCH_OK);
  ASSERT_EQ(fetcher.ResultSize(), big.patternBytes);
  const char* data = reinterpret_cast<const char*>(fetcher.ResultData());
  for (std::uint64_t i = 0; i < big.patternBytes; i += 7919) {
    ASSERT_EQ(data[i], testsupport::PatternByte(i)) << "at " << i;
  }
  ASSERT_EQ(data[big.patternBytes - 1], testsupport::PatternByte(big.patternBytes - 1));
}

TEST_F(PageFetcherTest, SnapshotsStartAtZeroAndComeAtMostEvery500Ms) {
  HttpReply slow;
  slow.patternBytes = 60000;
  slow.paceBytes = 4000;
  slow.paceMs = 120;  // about 1.8 s in all
  server_.Serve("/slow", slow);
  RecordingWindow window;
  CPageFetcher fetcher;
  const auto start = plat::TickMs();
  ASSERT_EQ(fetcher.Fetch(L"http://h.example/slow", &window, nullptr, kProgressMessage), FETCH_OK);
  const auto posts = window.Posts();
  ASSERT_GE(posts.size(), 3u);
  EXPECT_EQ(posts[0].snapshot.bytesReceived, 0u);
  EXPECT_EQ(posts[0].snapshot.elapsedSeconds, 0);
  EXPECT_LE(posts[0].tick - start, 50u);  // before the worker has started
  for (std::size_t i = 1; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].message, kProgressMessage);
    EXPECT_GE(posts[i].tick - posts[i - 1].tick, 500u);
    EXPECT_GE(posts[i].snapshot.bytesReceived, posts[i - 1].snapshot.bytesReceived);
    EXPECT_LE(posts[i].snapshot.elapsedSeconds, 2);
  }
  EXPECT_GT(posts[1].snapshot.bytesReceived, 0u);
  EXPECT_LE(posts.size(), 5u);
}

TEST_F(PageFetcherTest, NoSnapshotOnceTheApplicationIsClosing) {
  HttpReply slow;
  slow.patternBytes = 20000;
  slow.paceBytes = 2000;
  slow.paceMs = 120;
  server_.Serve("/slow", slow);
  RecordingWindow window;
  g_applicationClosing = true;
  CPageFetcher fetcher;
  EXPECT_EQ(fetcher.Fetch(L"http://h.example/slow", &window, nullptr, kProgressMessage), FETCH_OK);
  g_applicationClosing = false;
  EXPECT_TRUE(window.Posts().empty());
  EXPECT_EQ(fetcher.ResultSize(), 20000u);
}

}  // namespace
