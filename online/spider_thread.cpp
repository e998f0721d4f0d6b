/*
 * The worker side of a fetch. It runs on a detached thread that deletes the CSpiderThread after
 * Run, and it works on the caller's FetchRequest. Run sets up a session, resolves the URL and
 * calls GetTransfer. GetTransfer opens the body with OpenBody, resuming from a BrokenBody through
 * a Range request when the answer continues that body exactly. It then reads the body in blocks of
 * kReadSize into a growing buffer while hashing it, and posts progress and honours the shared
 * abort flag. A body that breaks while reading is handed back through KeepBrokenBody for the next
 * call. The final status is recorded only after everything is closed, and the finished event is
 * set last.
 */
#include "online/spider_thread.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/page_buffer.h"
#include "platform/core/time.h"

namespace {

// The read buffer is reserved one byte larger than this.
constexpr std::size_t kReadSize = 8192;
constexpr std::size_t kGrowth = 65536;
// Connect timeout and backoff apply to every session, including the one Reconnect opens.
constexpr unsigned kConnectTimeoutMs = 30 * 1000;
constexpr unsigned kConnectBackoffMs = 1000;

}  // namespace

// The shared_ptr to the finished event is copied, so the event outlives the request that the
// caller may free.
CSpiderThread::CSpiderThread(FetchRequest* request, StatusRecorder recorder,
                             unsigned progressMessage)
    : m_abort(request->m_abort),
      m_progressMessage(progressMessage),
      m_recordStatus(recorder),
      m_request(request),
      m_finished(request->m_finished) {}

CSpiderThread::~CSpiderThread() {
  CloseAll();
}

bool CSpiderThread::Launch(std::unique_ptr<CSpiderThread> spider) {
  CSpiderThread* raw = spider.get();
  FetchRequest* request = raw->m_request;
  // The thread owns the spider from here on and deletes it after Run.
  auto thread = plat::Thread::Start([raw] {
    raw->Run();
    delete raw;
  });
  // When the thread cannot start, the unique_ptr still owns the spider and deletes it.
  if (!thread) return false;  // spider is deleted on return
  spider.release();
  // The watch is stored before detaching, so CPageFetcher's destructor can wait for this thread to
  // end.
  request->m_worker = thread->Watch();
  thread->Detach();
  return true;
}

void CSpiderThread::Report(FetchStatus status) {
  m_recordStatus(*m_request, status);
}

void CSpiderThread::Run() {
  FetchRequest& request = *m_request;
  Report(FETCH_STATUS_STARTED);
  // A session failure, an empty URL or an early abort skips the transfer and fails the request.
  bool ok = CreateSession() && !request.m_url.empty() && !Aborted();
  if (ok) {
    std::wstring url = request.m_url;
    if (std::count(url.begin(), url.end(), L'/') < 3) url += L'/';
    if (std::optional<FetchAddress> address = ParseFetchUrl(url)) {
      m_scheme = address->secure ? plat::HttpScheme::kHttps : plat::HttpScheme::kHttp;
      m_port = address->port;
      request.m_hostName = std::move(address->host);
      request.m_objectPath = std::move(address->object);
    }
    ok = GetTransfer(request.m_hostName, request.m_objectPath);
  } else {
    request.m_errorCode = FETCH_REQUEST_FAILED;
  }
  // Everything of the transfer is closed before the final status: once the
  // caller sees it, the request may be gone.
  CloseAll();
  // The event is held by the spider, not by the request, so setting it after the final status
  // touches nothing the caller may have freed.
  std::shared_ptr<plat::Event> finished = m_finished;
  // GetTransfer returning true with FETCH_CANCELLED or FETCH_NO_MEMORY still ends as
  // FETCH_STATUS_FAILED.
  Report(ok && request.m_errorCode == FETCH_OK ? FETCH_STATUS_DONE : FETCH_STATUS_FAILED);
  if (finished) finished->Set();
}

bool CSpiderThread::CreateSession() {
  const FetchLimits& limits = m_request->m_limits;
  // The deadline counts from the start tick that Fetch recorded, so the time spent starting the
  // thread counts too.
  if (limits.deadlineMs != 0) m_deadline = m_request->m_startTick + limits.deadlineMs;
  return OpenSession(L"ZOV Eziduz", 1);
}

bool CSpiderThread::OpenSession(const std::wstring& agent, int connectRetries) {
  // Replaces any earlier session.
  m_session.reset(new (std::nothrow) plat::HttpSession(agent));
  if (!m_session) return false;
  m_session->SetConnectTimeoutMs(kConnectTimeoutMs);
  m_session->SetConnectBackoffMs(kConnectBackoffMs);
  m_session->SetConnectRetries(connectRetries);
  const FetchLimits& limits = m_request->m_limits;
  m_session->SetLowSpeedLimit(limits.lowSpeedBytesPerSecond, limits.lowSpeedSeconds);
  m_session->SetDeadline(m_deadline);
  return true;
}

bool CSpiderThread::TooLarge(std::uint64_t bytes) const {
  const std::uint64_t limit = m_request->m_limits.maxBytes;
  // Zero means no limit. A body of exactly maxBytes is allowed.
  return limit != 0 && bytes > limit;
}

void CSpiderThread::CloseAll() {
  // The request goes before the session it was made on.
  m_file.reset();
  m_session.reset();
}

int CSpiderThread::SendRequest(const std::wstring& host, const std::wstring& object) {
  m_file.reset(new (std::nothrow) plat::HttpRequest(*m_session, &m_abort));
  if (!m_file) return plat::http_error::kInternal;
  int code = m_file->Open(m_scheme, host, m_port, object);
  // A Range header is added only when resuming. It carries the validator that lets the server send
  // the rest only if the body is unchanged.
  if (code == 0 && m_rangeFrom != 0 && !m_file->RequestRangeFrom(m_rangeFrom, m_validator)) {
    code = plat::http_error::kInternal;
  }
  if (code == 0) code = m_file->Send();
  return code;
}

// Returns an HTTP status, 0 when aborted, or an error code when sending failed past the deadline
// or twice. Callers accept only 200, or 206 when resuming.
int CSpiderThread::OpenRequest(const std::wstring& host, const std::wstring& object) {
  m_file.reset();
  if (Aborted()) return 0;
  if (!m_session) return plat::http_error::kInternal;
  if (const int code = SendRequest(host, object); code != 0) {
    CloseAll();
    if (Aborted()) return 0;
    // After a timeout, it pauses for a second before retrying. An abort during the pause returns
    // 0.
    if (code == plat::http_error::kTimeout && !plat::SleepUnlessSet(m_abort, 1000)) return 0;
    if (m_deadline != 0 && plat::TickMs() >= m_deadline) return code;
    // Only one retry, on a new session. Reconnect's 200 means that sending succeeded, and the real
    // status is then read below.
    if (const int again = Reconnect(host, object); again != 200) return again;
  }
  if (Aborted()) return 0;
  return m_file->StatusCode();
}

int CSpiderThread::Reconnect(const std::wstring& host, const std::wstring& object) {
  // The second try introduces itself by the host's name.
  if (!OpenSession(host, 2)) return plat::http_error::kInternal;
  if (const int code = SendRequest(host, object); code != 0) {
    CloseAll();
    return code;
  }
  // 200 here only signals that sending succeeded. OpenRequest then asks for the real status.
  return 200;
}

namespace {

// "bytes first-last/total" of a Content-Range header; nullopt for anything else.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;
};
std::optional<std::uint64_t> Number(std::string_view text) {
  // Nineteen digits keep the value below 10^19, under the uint64 limit of about 1.8 × 10^19, so
  // the loop cannot overflow.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}
// For example, "bytes 100-199/200" gives first 100, last 199 and total 200. With a total of "*",
// the total is empty.
std::optional<ContentRange> ParseContentRange(std::string_view text) {
  constexpr std::string_view kUnit = "bytes ";
  if (text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  text.remove_prefix(kUnit.size());
  const std::size_t dash = text.find('-');
  const std::size_t slash = text.find('/');
  // A slash before the dash, as in "bytes 5/10-20", is refused.
  if (dash == text.npos || slash == text.npos || slash < dash) return std::nullopt;
  const auto first = Number(text.substr(0, dash));
  const auto last = Number(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const std::string_view total = text.substr(slash + 1);
  if (total != "*") {
    range.total = Number(total);
    if (!range.total) return std::nullopt;
  }
  return range;
}

// What If-Range may carry: a strong ETag (a weak one never matches there),
// else the Last-Modified date.
std::string ValidatorOf(const plat::HttpRequest& answer) {
  if (const auto etag = answer.ResponseHeader("ETag");
      etag && !etag->empty() && etag->compare(0, 2, "W/") != 0) {
    return *etag;
  }
  return answer.ResponseHeader("Last-Modified").value_or(std::string());
}

}  // namespace

bool CSpiderThread::ContinuesBrokenBody() const {
  const BrokenBody& broken = *m_request->m_resume;
  const auto range = ParseContentRange(m_file->ResponseHeader("Content-Range").value_or(""));
  // For example, with 100 bytes held, "bytes 100-199/200" continues the body: it starts where the
  // held bytes end and runs to the known total.
  if (!range || range->first != broken.size || !range->total || range->last + 1 != *range->total) {
    return false;
  }
  // The total must match the length that the first answer gave, if it gave one.
  if (broken.totalLength && *broken.totalLength != *range->total) return false;
  const auto length = m_file->ContentLength();
  // A Content-Length, when present, must equal the range's size, 100 in that example.
  return !length || *length == range->last - range->first + 1;
}

int CSpiderThread::OpenBody(const std::wstring& host, const std::wstring& object, bool& resumed) {
  resumed = false;
  BrokenBody* broken = m_request->m_resume;
  if (broken == nullptr || !broken->CanResume(m_request->m_url)) {
    // A body kept for another URL, or one that cannot be resumed, is dropped.
    if (broken != nullptr) broken->Clear();
    m_rangeFrom = 0;
    return OpenRequest(host, object);
  }
  m_rangeFrom = broken->size;
  m_validator = broken->validator;
  const int status = OpenRequest(host, object);
  // Reset right after the first request, so the whole-body retry below sends no Range.
  m_rangeFrom = 0;
  if (status == 206 && ContinuesBrokenBody()) {
    resumed = true;
    return status;
  }
  // Any answer other than a matching 206 means the held bytes cannot be used.
  broken->Clear();
  // 200 is the whole body anew; anything else is asked for again, whole.
  if (status == 200 || Aborted()) return status;
  return OpenRequest(host, object);
}

void CSpiderThread::KeepBrokenBody(plat::PageBuffer data, std::unique_ptr<plat::Sha256> hash,
                                   std::optional<std::uint64_t> wholeLength) {
  BrokenBody* broken = m_request->m_resume;
  if (broken == nullptr) return;
  std::string validator = m_file ? ValidatorOf(*m_file) : std::string();
  // Otherwise the body would be kept under the earlier validator.
  if (validator.empty()) validator = broken->validator;  // a 206 may leave it out
  // With no bytes or no validator, there is nothing worth resuming.
  if (m_request->m_bytesReceived == 0 || validator.empty()) {
    broken->Clear();
    return;
  }
  broken->url = m_request->m_url;
  broken->data = std::move(data);
  broken->size = m_request->m_bytesReceived;
  // When resumed, the whole length already includes the bytes held before.
  broken->totalLength = wholeLength;
  broken->validator = std::move(validator);
  broken->hash = std::move(hash);
}

bool CSpiderThread::GetTransfer(const std::wstring& host, const std::wstring& object) {
  FetchRequest& request = *m_request;
  request.m_resultData.Release();
  request.m_bytesReceived = 0;
  request.m_errorCode = FETCH_OK;
  request.m_startTick = request.m_lastReportTick = plat::TickMs();
  request.m_elapsedSeconds = 0;

  bool resumed = false;
  const int status = OpenBody(host, object, resumed);
  // A resumed answer is 206, so 200 alone is not required here.
  if (status != 200 && !resumed) {
    request.m_errorCode = FETCH_REQUEST_FAILED;
    return false;
  }
  Report(FETCH_STATUS_CONNECTED);

  plat::PageBuffer data;
  std::size_t blockSize = 0;  // the size the accumulation block was given
  std::unique_ptr<plat::Sha256> hash;
  std::optional<std::uint64_t> wholeLength = m_file->ContentLength();
  if (resumed) {
    BrokenBody& broken = *request.m_resume;
    data = std::move(broken.data);
    // The held buffer's capacity is used, so growth goes on from there.
    blockSize = data.capacity();
    hash = std::move(broken.hash);
    request.m_bytesReceived = broken.size;
    // Content-Length counts only the rest. For example, 100 bytes held plus 100 sent gives 200.
    if (wholeLength) *wholeLength += broken.size;
    request.m_lengthDeclared = true;  // Content-Range gave the whole length
    // The broken body is emptied once its parts have moved here. KeepBrokenBody refills it if this
    // transfer also breaks.
    broken.Clear();
  } else {
    hash.reset(new (std::nothrow) plat::Sha256);
    request.m_lengthDeclared = m_file->LengthDeclared();
  }
  // A declared length over the limit ends the fetch before any byte is read.
  if (wholeLength && TooLarge(*wholeLength)) {
    request.m_errorCode = FETCH_TOO_LARGE;
    request.m_bytesReceived = 0;
    return false;
  }

  plat::PageBuffer readBuffer;
  if (!hash || !readBuffer.Reserve(kReadSize + 1)) request.m_errorCode = FETCH_NO_MEMORY;
  // chunk is set to 1 only to enter the loop. It is 0 when an allocation failed, so nothing is
  // read.
  std::size_t chunk = request.m_errorCode == FETCH_OK ? 1 : 0;
  while (chunk != 0) {
    chunk = 0;
    // After an abort, the loop ends with the bytes so far kept.
    if (Aborted()) {
      request.m_errorCode = FETCH_CANCELLED;
    } else if (const int code = m_file->Read(readBuffer.data(), kReadSize, &chunk); code != 0) {
      // A read cancelled by the abort counts as a cancel. Any other read error keeps the bytes for
      // resuming and returns no result.
      if (code != plat::http_error::kCancelled || !Aborted()) {
        request.m_errorCode = FETCH_READ_ERROR;
        KeepBrokenBody(std::move(data), std::move(hash), wholeLength);
        request.m_bytesReceived = 0;
        return false;
      }
      request.m_errorCode = FETCH_CANCELLED;
      chunk = 0;
    }
    // A body with no declared length is stopped once it passes the limit.
    if (chunk != 0 && TooLarge(request.m_bytesReceived + chunk)) {
      request.m_errorCode = FETCH_TOO_LARGE;
      request.m_bytesReceived = 0;
      return false;
    }
    if (chunk != 0) {
      const std::size_t used = request.m_bytesReceived;
      if (used + chunk > blockSize) {
        // The first block is exactly the first chunk. After that, the block grows by at least
        // kGrowth. For example, an 8192-byte first chunk gives 8192, and the next chunk gives 8192
        // + 65536 = 73728.
        const std::size_t wanted = used == 0 ? chunk : used + std::max(kGrowth, chunk);
        if (data.Reserve(wanted)) {
          blockSize = wanted;
        } else {
          // A buffer that cannot grow ends the loop, keeping what has arrived.
          request.m_errorCode = FETCH_NO_MEMORY;
          chunk = 0;
        }
      }
      if (chunk != 0) {
        std::memcpy(data.data() + used, readBuffer.data(), chunk);
        // The hash is updated in arrival order, so after a resume it covers the whole body.
        hash->Update(readBuffer.data(), chunk);
        Report(FETCH_STATUS_RECEIVING);
      }
    }
    // Adds zero when nothing was read.
    request.m_bytesReceived += chunk;
    if (request.m_owner != nullptr) {
      const std::uint64_t now = plat::TickMs();
      if (now - request.m_lastReportTick > m_reportInterval) {
        // Whole seconds: for example, 2500 ms gives 2.
        request.m_elapsedSeconds = static_cast<std::int64_t>((now - request.m_startTick) / 1000);
        request.m_lastReportTick = now;
        // No snapshot is posted once aborted.
        if (!Aborted()) PostFetchProgress(request, m_progressMessage);
      }
    }
  }
  request.m_lastReportTick = plat::TickMs();
  if (request.m_errorCode == FETCH_OK) {
    // A digest exists only for a body read to its end without error.
    request.m_digest = hash->Finish();
    if (request.m_resume != nullptr) request.m_resume->Clear();
  }
  // A cancelled body, or one cut short by a lack of memory, still goes to the result, and Run
  // records the failure from the error code.
  request.m_resultData = std::move(data);
  return true;
}
