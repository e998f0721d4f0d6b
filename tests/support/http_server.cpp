/*
 * A loopback HTTP/1.1 server for tests that answers each connection on its own thread with a
 * scripted reply, in plain text or, off Windows, over TLS. Listen binds and starts AcceptLoop,
 * which gives each connection a Handle thread. Handle reads the request head, records it, and
 * picks a one-shot or standing reply by target. Reply then writes it with the delays, pacing,
 * stalls, drops and broken chunking that the reply asks for. Replies, records, the stop flag and
 * the stall flag share one mutex, and every wait uses one condition variable that the destructor
 * or EndStalls wakes. Helpers make throwaway certificates with the openssl tool and set connect-to
 * environment variables for the span of a scope.
 */
#include "tests/support/http_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

#ifdef _WIN32
// Winsock under the POSIX names this file uses. Socket handles fit in an int.
constexpr int MSG_NOSIGNAL = 0;
// Winsock values under the POSIX names, so the shared code can call shutdown with SHUT_WR and
// SHUT_RDWR.
constexpr int SHUT_WR = SD_SEND;
constexpr int SHUT_RDWR = SD_BOTH;
int close(int fd) {
  return closesocket(static_cast<SOCKET>(fd));
}
int OpenSocket() {
  // Winsock must be started before the first socket. The function-local static runs that start
  // only once, and a failed start makes every later call return -1.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started ? static_cast<int>(socket(AF_INET, SOCK_STREAM, 0)) : -1;
}
int AcceptSocket(int fd) {
  return static_cast<int>(accept(static_cast<SOCKET>(fd), nullptr, nullptr));
}
void SetReceiveTimeout(int fd, unsigned seconds) {
  // Winsock takes the receive timeout as milliseconds in a DWORD; POSIX takes a timeval, as below.
  const DWORD ms = seconds * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
#else
int OpenSocket() {
  // SOCK_CLOEXEC keeps the socket out of the child processes that std::system starts in this file.
  return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
int AcceptSocket(int fd) {
  return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}
void SetReceiveTimeout(int fd, unsigned seconds) {
  timeval patience{static_cast<time_t>(seconds), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}
#endif

template <class T>
void SetOption(int fd, int name, const T& value) {
  // The cast to const char* matches Winsock's setsockopt signature, and POSIX accepts it as well.
  setsockopt(fd, SOL_SOCKET, name, reinterpret_cast<const char*>(&value), sizeof value);
}

// Reason phrase for the status line. Any code not listed, such as 206, gets the generic word
// Status.
const char* ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// Lower-case hex with no prefix, as chunk size lines need: 4096 gives 1000.
std::string Hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// Looks only at lines that follow a CRLF, so the request line is never taken for a header. Keys
// are lowercased before comparing, so name must be given in lower case. Lines without a colon are
// skipped, leading spaces of the value are dropped and trailing ones kept, and a missing header
// gives an empty string. Example: "Range: bytes=5-" searched with range gives "bytes=5-".
std::string HeaderValue(const std::string& head, const std::string& name) {
  std::size_t pos = 0;
  while ((pos = head.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    const std::size_t colon = head.find(':', pos);
    const std::size_t end = head.find("\r\n", pos);
    if (colon == std::string::npos || end == std::string::npos || colon > end) continue;
    std::string key = head.substr(pos, colon - pos);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (key == name) {
      std::size_t start = colon + 1;
      while (start < end && head[start] == ' ') ++start;
      return head.substr(start, end - start);
    }
  }
  return {};
}

// Turns reply into the 206 answer to the request's "Range: bytes=N-", as
// HttpReply::honourRanges says.
void AnswerRange(const std::string& head, HttpReply& reply) {
  const std::string range = HeaderValue(head, "range");
  // Only the open-ended form is handled; a suffix or closed range leaves the reply unchanged. The
  // rfind test runs first, so back() is never reached on an empty value.
  if (range.rfind("bytes=", 0) != 0 || range.back() != '-') return;
  const std::string from = range.substr(6, range.size() - 7);
  if (from.empty() || from.find_first_not_of("0123456789") != std::string::npos) return;
  // from holds only digits here, but a number too large for 64 bits makes stoull throw.
  const std::uint64_t offset = std::stoull(from);
  const std::string ifRange = HeaderValue(head, "if-range");
  // With If-Range, the range is honoured only when that value equals the reply's ETag or
  // Last-Modified header exactly. Otherwise the full reply goes out.
  if (!ifRange.empty()) {
    bool matches = false;
    for (const auto& [name, value] : reply.headers) {
      if ((name == "ETag" || name == "Last-Modified") && value == ifRange) matches = true;
    }
    if (!matches) return;
  }
  // An offset at or past the end keeps the full reply. Example: a 25-byte body with bytes=10-
  // gives Content-Range bytes 10-24/25, status 206 and the last 15 bytes.
  if (offset >= reply.body.size()) return;
  reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                  std::to_string(reply.body.size() - 1) + "/" +
                                                  std::to_string(reply.body.size()));
  reply.status = 206;
  reply.body.erase(0, offset);
}

}  // namespace

// One accepted connection, plain or (Linux) TLS.
struct HttpServer::Connection {
  // Owned by the connection and closed in the destructor, after the TLS session is freed.
  int fd = -1;
#ifndef _WIN32
  SSL* ssl = nullptr;
#endif

  ~Connection() {
#ifndef _WIN32
    if (ssl != nullptr) SSL_free(ssl);
#endif
    if (fd >= 0) close(fd);
  }
  bool Send(const char* data, std::size_t size) {
    while (size > 0) {
      // Each write is capped at 2^30 bytes so its size fits the int that send and SSL_write take.
      // The loop carries on after partial writes.
      const int piece = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
#ifndef _WIN32
      const auto n =
          ssl != nullptr ? SSL_write(ssl, data, piece) : send(fd, data, piece, MSG_NOSIGNAL);
#else
      const auto n = send(fd, data, piece, MSG_NOSIGNAL);
#endif
      // An error or a zero-byte write ends the send with false, and the bytes already written stay
      // sent.
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Send(const std::string& text) {
    return Send(text.data(), text.size());
  }
  long Receive(char* buffer, std::size_t size) {
#ifndef _WIN32
    // The raw result is returned, so a timeout, an error or the end of the stream shows as any
    // value at or below 0.
    if (ssl != nullptr) return SSL_read(ssl, buffer, static_cast<int>(size));
#endif
    return static_cast<long>(recv(fd, buffer, static_cast<int>(size), 0));
  }
  // Closes with a reset instead of an orderly end.
  void Reset() {
    // Linger on with a zero timeout makes the destructor's close send a reset.
    SetOption(fd, SO_LINGER, linger{1, 0});
  }
  void EndWriting() {
#ifndef _WIN32
    // Sends the TLS close alert first, then half-closes: the server stops writing, but the client
    // can still send.
    if (ssl != nullptr) SSL_shutdown(ssl);
#endif
    shutdown(fd, SHUT_WR);
  }
};

#ifndef _WIN32
// hosts must not be empty. The first one becomes the server's common name, and all of them go into
// the subject alternative names, as DNS:a,DNS:b for two hosts. If mkdtemp fails, folder_ stays
// empty and no command runs.
TestCertificates::TestCertificates(const std::vector<std::string>& hosts) {
  char folder[] = "/tmp/swaymo-certs-XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  folder_ = folder;
  std::string names;
  for (const std::string& host : hosts) names += (names.empty() ? "DNS:" : ",DNS:") + host;
  const std::string in = "cd '" + folder_ + "' && ";
  const std::string quiet = " >/dev/null 2>&1";
  const std::string commands[] = {
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2"
      " -subj '/CN=Swaymo Test CA'",
      "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr"
      " -subj '/CN=" +
          hosts.front() + "'",
      "printf 'subjectAltName=" + names + "\\n' > san.ext",
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
      " -out server.pem -days 2 -extfile san.ext",
  };
  // Commands run in order, the CA first and then a server certificate it signs. After the first
  // failure the rest are skipped and ok_ stays false.
  ok_ = true;
  for (const std::string& command : commands) {
    if (ok_ && std::system((in + command + quiet).c_str()) != 0) ok_ = false;
  }
}

TestCertificates::~TestCertificates() {
  // Removes the folder and everything made in it. Nothing is removed when the folder was never
  // created.
  if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
}

HttpServer::HttpServer(const TestCertificates& certificates) {
  // The certificate chain and key come from the files TestCertificates wrote. Any failure frees
  // the context and throws, so a constructed server always has TLS.
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr ||
      SSL_CTX_use_certificate_chain_file(context, certificates.certFile().c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, certificates.keyFile().c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(context);
    throw std::runtime_error("cannot set up the TLS listener");
  }
  tls_ = context;
  // OpenSSL writes with write(): a client that goes must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Port 0 lets the system choose a free port, which Listen reads back.
  Listen(0);
}

#endif

HttpServer::HttpServer(unsigned port) {
  Listen(port);
}

void HttpServer::Listen(unsigned port) {
  listenFd_ = OpenSocket();
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  // A fixed port is free again at once after an earlier run.
  if (port != 0) SetOption(listenFd_, SO_REUSEADDR, 1);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Binds to loopback only, so only this machine can connect.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<unsigned short>(port));
  socklen_t len = sizeof addr;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 64) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listenFd_);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  port_ = ntohs(addr.sin_port);
  // The acceptor starts last, after port_ is set and the socket listens.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    // Both flags change under the lock. stopping_ makes the acceptor and endless replies quit, and
    // stallsEnded_ releases every Wait, so no worker sleeps through shutdown.
    stopping_ = true;
    stallsEnded_ = true;
  }
  wake_.notify_all();
  // Wakes the acceptor from accept; AcceptLoop then sees stopping_ and returns.
  shutdown(listenFd_, SHUT_RDWR);
#ifdef _WIN32
  close(listenFd_);  // Winsock wakes accept only by closing its socket
  acceptor_.join();
#else
  // Joined before close here, so the listening descriptor stays valid while accept may still be
  // using it.
  acceptor_.join();
  close(listenFd_);
#endif
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Taken under the lock but joined outside it, because each worker needs mutex_ to finish. The
    // acceptor has ended, so no new workers can be added.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
#ifndef _WIN32
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
#endif
}

// Replaces the reply of a target that is already served, so each target appears once in replies_.
void HttpServer::Serve(const std::string& target, HttpReply reply) {
  std::lock_guard lock(mutex_);
  for (auto& [t, r] : replies_) {
    if (t == target) {
      r = std::move(reply);
      return;
    }
  }
  replies_.emplace_back(target, std::move(reply));
}

void HttpServer::ServeOnce(const std::string& target, HttpReply reply) {
  std::lock_guard lock(mutex_);
  // One-shot replies queue per target, and repeated calls for the same target are used first in,
  // first out.
  once_.emplace_back(target, std::move(reply));
}

std::vector<HttpRequestSeen> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::size_t HttpServer::CountRequests(const std::string& target) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      seen_.begin(), seen_.end(), [&](const HttpRequestSeen& r) { return r.target == target; }));
}

void HttpServer::EndStalls() {
  {
    std::lock_guard lock(mutex_);
    stallsEnded_ = true;
  }
  wake_.notify_all();
}

std::string HttpServer::ConnectToAnyHost() const {
  return ConnectToAnyHost(80);
}

std::string HttpServer::ConnectToAnyHost(unsigned fromPort) const {
  return ":" + std::to_string(fromPort) + ":127.0.0.1:" + std::to_string(port_);
}

// True when the full time passed; false as soon as stalls are ended, which also happens when the
// server is stopping.
bool HttpServer::Wait(unsigned ms) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stallsEnded_; });
}

void HttpServer::AcceptLoop() {
  for (;;) {
    const int fd = AcceptSocket(listenFd_);
    // The lock is taken after accept returns, so a connection accepted during shutdown is closed
    // instead of handled.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) close(fd);
      return;
    }
    // A failed accept before shutdown is simply retried.
    if (fd < 0) continue;
    // Each connection gets its own thread, kept in workers_ until the destructor joins it.
    workers_.emplace_back([this, fd] { Handle(fd); });
  }
}

void HttpServer::Handle(int fd) {
  // Five seconds per receive, so a silent client cannot hold up this worker or the destructor's
  // join for long.
  SetReceiveTimeout(fd, 5);  // a client that neither talks nor closes
  Connection connection;
  connection.fd = fd;
#ifndef _WIN32
  if (tls_ != nullptr) {
    connection.ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    if (connection.ssl == nullptr || SSL_set_fd(connection.ssl, fd) != 1 ||
        SSL_accept(connection.ssl) != 1) {
      // The handshake failed. The connection's destructor frees the session and closes the socket.
      return;  // a client that would not trust the certificate
    }
  }
#endif
  std::string head;
  char buffer[4096];
  // Reads until the blank line that ends the head, or until 64 KiB. Body bytes that arrive with
  // the head stay in head and are not used.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const long n = connection.Receive(buffer, sizeof buffer);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  HttpRequestSeen seen;
  const std::size_t sp1 = head.find(' ');
  const std::size_t sp2 = head.find(' ', sp1 + 1);
  // The target is the text between the first two spaces of the request line: for GET /a HTTP/1.1
  // it is /a.
  if (sp1 != std::string::npos && sp2 != std::string::npos)
    seen.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
  seen.host = HeaderValue(head, "host");
  seen.userAgent = HeaderValue(head, "user-agent");
  seen.raw = head.substr(0, head.find("\r\n\r\n") + 4);

  // Used when no reply matches the target.
  HttpReply reply = HttpReply::Status(404, "not here");
  {
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
    auto once =
        std::find_if(once_.begin(), once_.end(), [&](auto& e) { return e.first == seen.target; });
    // One-shot replies win over standing ones and are removed when used. Standing replies are
    // copied, so they serve every later request.
    if (once != once_.end()) {
      reply = std::move(once->second);
      once_.erase(once);
    } else {
      for (auto& [t, r] : replies_) {
        if (t == seen.target) reply = r;
      }
    }
  }
  // Ranges apply only to the stored body, and only after the reply is chosen.
  if (reply.honourRanges) AnswerRange(head, reply);
  Reply(connection, std::move(reply));
}

void HttpServer::Reply(Connection& connection, HttpReply reply) {
  // headerDelayMs holds back the status line and headers as well as the body.
  if (reply.headerDelayMs != 0 && !Wait(reply.headerDelayMs)) {
    // The server is going away or the stalls were ended: answer anyway.
  }
  // An endless body has no length, so its end can only be marked by closing.
  if (reply.endless) reply.framing = HttpReply::Framing::kClose;
  const bool chunked = reply.framing == HttpReply::Framing::kChunked;
  const std::uint64_t size = reply.BodySize();
  std::string out =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
  if (chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  } else if (reply.framing == HttpReply::Framing::kLength) {
    // contentLength, when set, is sent as given, even if it differs from the bytes actually
    // written.
    out += "Content-Length: " + std::to_string(reply.contentLength.value_or(size)) + "\r\n";
  }
  // Every reply closes the connection, so each connection serves one request.
  out += "Connection: close\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  bool ok = connection.Send(out);

  // The pattern repeats every 23 bytes: one buffer serves every offset.
  constexpr std::size_t kChunk = 256 * 1024;
  constexpr std::uint64_t kChunkedPiece = 4096;
  // Built once, 23 bytes longer than kChunk. Starting at sent%23 therefore still leaves kChunk
  // bytes of pattern, lined up with the absolute offset.
  static const std::vector<char> chunk = [] {
    std::vector<char> bytes(kChunk + 23);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(i);
    return bytes;
  }();
  std::uint64_t sent = 0;
  int pieces = 0;
  while (ok && sent < size) {
    // limit is the offset the next write may reach: the smallest of the end, the next stall or
    // drop point, the next pace boundary and, when chunked, one 4096-byte piece. Example:
    // paceBytes 1000 with sent at 2500 gives 3000.
    std::uint64_t limit = size;
    if (reply.stallAfter > sent) limit = std::min(limit, reply.stallAfter);
    if (reply.dropAfter > sent) limit = std::min(limit, reply.dropAfter);
    if (reply.paceBytes != 0)
      limit = std::min(limit, (sent / reply.paceBytes + 1) * reply.paceBytes);
    if (chunked) limit = std::min(limit, sent + kChunkedPiece);
    // Bytes below body.size() come from the body and later ones from the pattern, so no single
    // write crosses from one to the other.
    const bool fromBody = sent < reply.body.size();
    if (fromBody) limit = std::min<std::uint64_t>(limit, reply.body.size());
    // At most kChunk per write, so reading the pattern stays inside the buffer.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(limit - sent, kChunk));
    if (n != 0) {
      const char* data = fromBody ? reply.body.data() + sent : chunk.data() + sent % 23;
      if (chunked) {
        // With malformedChunk, the second chunk's size line is replaced by one that is not hex.
        ok = connection.Send(reply.malformedChunk && ++pieces == 2 ? std::string("zz\r\n")
                                                                   : Hex(n) + "\r\n");
      }
      ok = ok && connection.Send(data, n);
      if (chunked) ok = ok && connection.Send("\r\n", 2);
      sent += n;
    }
    // Reaching dropAfter resets the connection, with no last chunk and no orderly end.
    if (ok && sent == reply.dropAfter) {
      connection.Reset();
      return;
    }
    // Pauses at each pace boundary, but not at the end of the body.
    if (ok && reply.paceBytes != 0 && sent % reply.paceBytes == 0 && sent < size)
      Wait(reply.paceMs);
    // A stall happens once; clearing stallAfter keeps later passes from stalling again.
    if (ok && sent == reply.stallAfter) {
      Wait(reply.stallMs);
      reply.stallAfter = HttpReply::kNever;
    }
    if (reply.endless) {
      // An endless reply ends only when the server stops or a send fails.
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
  }
  // The zero-size last chunk ends a chunked body, unless noLastChunk asks for it to be left out.
  if (ok && chunked && !reply.noLastChunk) connection.Send("0\r\n\r\n", 5);
  connection.EndWriting();
  // Let the client read everything before the socket goes.
  char buffer[4096];
  // Drains until the client closes, an error occurs or the receive timeout expires.
  while (connection.Receive(buffer, sizeof buffer) > 0) {
  }
}

#ifndef _WIN32
ScopedConnectTo::ScopedConnectTo(const std::string& list) {
  // Saves the earlier values, so the destructor can put them back or remove the variables if they
  // were unset.
  if (const char* v = std::getenv("SWAYMO_CONNECT_TO")) oldConnectTo_ = v;
  if (const char* v = std::getenv("no_proxy")) oldNoProxy_ = v;
  setenv("SWAYMO_CONNECT_TO", list.c_str(), 1);
  // The wildcard keeps any proxy setting from taking the client's requests away from the local
  // server.
  setenv("no_proxy", "*", 1);
}

ScopedConnectTo::~ScopedConnectTo() {
  if (oldConnectTo_) {
    setenv("SWAYMO_CONNECT_TO", oldConnectTo_->c_str(), 1);
  } else {
    unsetenv("SWAYMO_CONNECT_TO");
  }
  if (oldNoProxy_) {
    setenv("no_proxy", oldNoProxy_->c_str(), 1);
  } else {
    unsetenv("no_proxy");
  }
}
#endif

}  // namespace testsupport
