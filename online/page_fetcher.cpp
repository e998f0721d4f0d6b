/*
 * Runs one GET on a CSpiderThread while the calling thread blocks, and parses the URLs it fetches.
 * Fetch fills a FetchRequest that it keeps across calls, then launches the worker with
 * RecordStatus as its way of reporting. It then waits until the status is final, turning the
 * caller's cancel event into the request's abort flag. The result accessors read the request after
 * the wait. The destructor waits briefly for the worker before freeing the request. SplitUrl and
 * ParseFetchUrl turn a URL into the host, path, scheme and port that the worker connects to.
 */
#include "online/page_fetcher.h"

#include <algorithm>
#include <cwctype>
#include <new>

#include "online/spider_thread.h"
#include "platform/core/time.h"
#include "util/app_flags.h"

namespace {

bool IsFinal(FetchStatus status) {
  // Only these two statuses end the caller's wait; every other status means the worker is still
  // running.
  return status == FETCH_STATUS_DONE || status == FETCH_STATUS_FAILED;
}

void RecordStatus(FetchRequest& request, FetchStatus status) {
  // Passed to each worker as its recorder, so the status is stored through the atomic that Fetch
  // polls.
  request.m_status.store(status);
}

}  // namespace

void PostFetchProgress(FetchRequest& request, unsigned message) {
  if (g_applicationClosing.load() || request.m_owner == nullptr) return;
  // A snapshot that cannot be allocated is skipped, and the transfer goes on without it.
  std::unique_ptr<FetchProgress> snapshot(new (std::nothrow) FetchProgress);
  if (!snapshot) return;
  snapshot->bytesReceived = request.m_bytesReceived;
  snapshot->elapsedSeconds = request.m_elapsedSeconds;
  request.m_owner->PostProgress(message, std::move(snapshot));
}

bool SplitUrl(std::wstring url, std::wstring& host, std::wstring& object) {
  host.clear();
  object.clear();
  const auto schemeEnd = url.find(L"://");
  // An empty scheme, as in "://host", is refused.
  if (schemeEnd == std::wstring::npos || schemeEnd == 0) return false;
  for (std::size_t i = 0; i < schemeEnd; ++i) {
    const wchar_t c = url[i];
    const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    // The first character of the scheme must be a letter. After it, digits, '+', '-' and '.' are
    // also allowed.
    if (!letter && !(i > 0 && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'))) {
      return false;
    }
  }
  const std::size_t start = schemeEnd + 3;
  std::size_t end = url.find_first_of(L"/?#", start);
  if (end == std::wstring::npos) end = url.size();
  std::wstring authority = url.substr(start, end - start);
  // The last '@' ends the user part, so an '@' inside it does not split the host.
  if (const auto at = authority.rfind(L'@'); at != std::wstring::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == L'[') {
    const auto close = authority.find(L']');
    if (close == std::wstring::npos) return false;
    authority.erase(close + 1);
  } else if (const auto colon = authority.find(L':'); colon != std::wstring::npos) {
    authority.erase(colon);
  }
  if (authority.empty()) return false;
  std::wstring rest = url.substr(end);
  if (const auto hash = rest.find(L'#'); hash != std::wstring::npos) rest.erase(hash);
  // A bare query such as "?q" becomes "/?q", and nothing becomes "/".
  if (rest.empty() || rest.front() != L'/') rest.insert(rest.begin(), L'/');
  host = std::move(authority);
  object = std::move(rest);
  return true;
}

std::optional<FetchAddress> ParseFetchUrl(const std::wstring& url) {
  FetchAddress address;
  if (!SplitUrl(url, address.host, address.object)) return std::nullopt;
  const std::size_t schemeEnd = url.find(L"://");
  std::wstring scheme = url.substr(0, schemeEnd);
  // The scheme is lowercased, so "HTTPS" is secure too.
  for (wchar_t& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
  address.secure = scheme == L"https";
  if (!address.secure) return address;  // plain HTTP always goes to port 80
  address.port = 443;
  const std::size_t start = schemeEnd + 3;
  std::wstring authority = url.substr(start, url.find_first_of(L"/?#", start) - start);
  if (const auto at = authority.rfind(L'@'); at != std::wstring::npos) authority.erase(0, at + 1);
  // The port search starts after ']', so the colons of a bracketed address are not taken for a
  // port. SplitUrl has already made sure the authority is not empty and that ']' exists.
  const std::size_t hostEnd = authority.front() == L'[' ? authority.find(L']') + 1 : 0;
  const std::size_t colon = authority.find(L':', hostEnd);
  // A colon with nothing after it, as in "h:", keeps 443.
  if (colon == std::wstring::npos || colon + 1 == authority.size()) return address;
  const std::wstring digits = authority.substr(colon + 1);
  // At most five digits, so stoul cannot overflow. For example, "h:8443" gives 8443, while "h:0"
  // and "h:70000" are refused.
  if (digits.size() > 5 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) {
    return std::nullopt;
  }
  const unsigned long port = std::stoul(digits);
  if (port == 0 || port > 65535) return std::nullopt;
  address.port = static_cast<unsigned>(port);
  return address;
}

CPageFetcher::~CPageFetcher() {
  std::lock_guard lock(m_lock);
  if (!m_request) return;
  // The buffer is freed before the wait, since no one can read it any more.
  m_request->m_resultData.Release();
  // The worker has nothing left to do once its status is final; let it end
  // before its request goes, so no thread outlives the fetch for long.
  constexpr unsigned kWorkerEndWaitMs = 1000;
  plat::PollUntil([this] { return m_request->m_worker.HasEnded(); }, kWorkerEndWaitMs, 1);
  m_request.reset();
}

int CPageFetcher::Fetch(const std::wstring& url, ProgressWindow* owner, plat::Event* cancel,
                        unsigned progressMessage, const FetchLimits& limits, BrokenBody* resume) {
  // A caller that is already told to stop starts no transfer.
  if (cancel != nullptr && cancel->Wait(0)) {
    // Earlier results are cleared, so ResultData and ResultSize report nothing for this call.
    if (m_request) {
      m_request->m_resultData.Release();
      m_request->m_bytesReceived = 0;
      m_request->m_errorCode = FETCH_REQUEST_FAILED;
    }
    return FETCH_REQUEST_FAILED;
  }
  // The request is kept across fetches and only refilled.
  if (!m_request) {
    m_request.reset(new (std::nothrow) FetchRequest);
    if (!m_request) return FETCH_NO_MEMORY;
  }
  FetchRequest& request = *m_request;
  // Each fetch has its own event, so a Set on an earlier fetch's event cannot end this wait.
  request.m_finished = std::make_shared<plat::Event>(plat::Event::Reset::kManual);
  request.m_resultData.Release();
  request.m_errorCode = FETCH_OK;
  request.m_abort = false;
  request.m_status = FETCH_STATUS_STARTED;
  request.m_url = url;
  request.m_limits = limits;
  request.m_lengthDeclared = false;
  request.m_digest.reset();
  request.m_resume = resume;
  request.m_owner = owner;
  request.m_bytesReceived = 0;
  request.m_startTick = request.m_lastReportTick = plat::TickMs();
  request.m_elapsedSeconds = 0;
  // A snapshot at zero bytes is posted before the worker starts.
  if (owner != nullptr && progressMessage != 0) PostFetchProgress(request, progressMessage);

  std::unique_ptr<CSpiderThread> spider(
      new (std::nothrow) CSpiderThread(&request, &RecordStatus, progressMessage));
  if (!spider || !CSpiderThread::Launch(std::move(spider))) {
    // Without a worker, nothing refers to the request, so it is dropped.
    m_request.reset();
    return FETCH_NO_THREAD;
  }

  // Polls the status as the caller always has (100 ms, then every 200 ms),
  // but the worker's end wakes the wait at once.
  std::shared_ptr<plat::Event> finished = request.m_finished;
  finished->Wait(100);
  while (!IsFinal(request.m_status.load())) {
    // Once aborted, the wait shortens to 20 ms, so the worker's end is seen sooner.
    if (cancel != nullptr && cancel->Wait(0)) request.m_abort = true;
    finished->Wait(request.m_abort ? 20 : 200);
  }
  // The worker sets the error code before it records the final status, so the code read here is
  // the final one.
  return request.m_errorCode;
}

const std::byte* CPageFetcher::ResultData() const {
  return m_request ? m_request->m_resultData.data() : nullptr;
}

std::uint64_t CPageFetcher::ResultSize() const {
  // After TakeResult, this still gives the byte count, although the bytes have gone.
  return m_request ? m_request->m_bytesReceived : 0;
}

bool CPageFetcher::LengthDeclared() const {
  return m_request && m_request->m_lengthDeclared;
}

std::optional<plat::Sha256Digest> CPageFetcher::BodyDigest() const {
  return m_request ? m_request->m_digest : std::nullopt;
}

plat::PageBuffer CPageFetcher::TakeResult() {
  return m_request ? std::move(m_request->m_resultData) : plat::PageBuffer();
}
