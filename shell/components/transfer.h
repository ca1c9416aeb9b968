// One outbound request on libcurl, followed redirect by redirect: libcurl never follows a
// Location itself, so every address is checked against the scope before anything is sent there.
// Shared by the page's HTTP command and the updater.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>

#include "scope.h"

namespace veko::shell {

// libcurl's process-wide set-up, done once. It is not thread-safe: call it before any worker
// thread can start a transfer.
void init_curl();

struct TransferPlan {
  std::string url;
  long max_redirects = 20;      // redirects followed at most
  long connect_timeout_ms = 0;  // 0: libcurl's default
  long timeout_ms = 0;          // 0: none
  // Sets the caller's own options on the handle, afresh for each hop. `may_follow`: a redirect
  // answered here would still be followed. Returns the request headers (freed after the hop).
  std::function<curl_slist*(CURL* easy, const std::string& url, bool may_follow)> prepare;
  // Whether the hop's answer is a redirect the caller wants followed.
  std::function<bool(long status)> is_redirect;
  // Before a redirect is followed: the answer's status and the next address (already in scope).
  std::function<void(long status, const std::string& from, const std::string& to)> on_redirect;
  // Polled while the transfer runs (also from libcurl's progress callback); true stops it.
  std::function<bool()> cancelled;
  // Polled between socket waits; true: a paused transfer may go on now.
  std::function<bool()> resumed;
};

struct TransferResult {
  enum class Outcome { kDone, kCancelled, kFailed, kRefused, kUnreadableRedirect, kTooManyRedirects };
  Outcome outcome = Outcome::kDone;
  std::string url;  // the address of the last hop (for kRefused, the address refused)
  long status = 0;  // of the last answer
  CURLcode code = CURLE_OK;
  std::string detail;  // kFailed: libcurl's message; kRefused: the scope's reason

  // "error sending request for url (URL): DETAIL", the network failure as the updater words it.
  std::string sending_error() const;
};

class ScopedTransfer {
 public:
  explicit ScopedTransfer(const HttpScope& scope);
  ~ScopedTransfer();
  ScopedTransfer(const ScopedTransfer&) = delete;
  ScopedTransfer& operator=(const ScopedTransfer&) = delete;

  // What the transfer runs on: until run() returns, curl_multi_wakeup on it (from any thread)
  // cuts a wait short, so a cancel or resume is seen at once.
  CURLM* multi() const { return multi_; }

  TransferResult run(const TransferPlan& plan);

 private:
  const HttpScope& scope_;
  CURLM* multi_;
  CURL* easy_;
};

}  // namespace veko::shell
