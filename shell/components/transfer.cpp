/*
 * Runs one HTTP request on a curl easy handle driven through a multi handle, and walks its
 * redirects in a loop. Each pass of that loop checks the address, sets the handle up from nothing,
 * lets the plan add its options, pumps the transfer until it ends or is cancelled, and then
 * returns or goes round with the next address. The progress callback and the pump both ask the
 * plan whether to stop, and both ways end as kCancelled.
 */
#include "transfer.h"

#include <memory>

namespace veko::shell {
namespace {

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which run()
// reports as a cancel and not as a failure.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* plan = static_cast<const TransferPlan*>(user);
  return plan->cancelled && plan->cancelled() ? 1 : 0;
}

}  // namespace

void init_curl() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)code;
}

std::string TransferResult::sending_error() const { return "error sending request for url (" + url + "): " + detail; }

ScopedTransfer::ScopedTransfer(const HttpScope& scope)
    : scope_(scope), multi_(curl_multi_init()), easy_(curl_easy_init()) {}

ScopedTransfer::~ScopedTransfer() {
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
}

TransferResult ScopedTransfer::run(const TransferPlan& plan) {
  using Outcome = TransferResult::Outcome;
  TransferResult r;
  r.url = plan.url;
  if (!multi_ || !easy_) {
    r.outcome = Outcome::kFailed;
    r.code = CURLE_FAILED_INIT;
    r.detail = "cannot start a transfer";
    return r;
  }
  char errbuf[CURL_ERROR_SIZE];

  for (long hop = 0;; ++hop) {
    if (!scope_.allows(r.url, &r.detail)) {
      r.outcome = Outcome::kRefused;
      return r;
    }
    // Clears what the last hop set, including the options from prepare, while the handle keeps its
    // live connections, DNS cache and cookies.
    curl_easy_reset(easy_);
    errbuf[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked against the scope here
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "VekoTerminal");
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, &plan);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    if (plan.connect_timeout_ms > 0) curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, plan.connect_timeout_ms);
    if (plan.timeout_ms > 0) curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, plan.timeout_ms);
    // libcurl does not copy the header list, so it has to live until the handle has left the multi
    // below. With max_redirects 20, hops 0 to 19 pass true and hop 20 passes false: at most 21
    // requests.
    std::unique_ptr<curl_slist, SlistFree> headers(plan.prepare ? plan.prepare(easy_, r.url, hop < plan.max_redirects)
                                                                : nullptr);
    if (headers) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers.get());

    curl_multi_add_handle(multi_, easy_);
    CURLcode code = CURLE_OK;
    bool cancelled = false;
    while (true) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      bool done = false;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE) {
          code = msg->data.result;
          done = true;
        }
      if (done) break;
      if (plan.cancelled && plan.cancelled()) {
        cancelled = true;
        break;
      }
      if (plan.resumed && plan.resumed()) {
        curl_easy_pause(easy_, CURLPAUSE_CONT);
        continue;  // drive the resumed transfer before waiting on its socket again
      }
      // The one-second limit bounds how late a cancel or resume is noticed when nobody wakes the
      // multi.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi_, easy_);
    r.code = code;
    r.status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &r.status);

    // A callback that refused data because of a cancel makes its own error; the cancel wins.
    if (cancelled || code == CURLE_ABORTED_BY_CALLBACK || (plan.cancelled && plan.cancelled())) {
      r.outcome = Outcome::kCancelled;
      return r;
    }
    if (code != CURLE_OK) {
      r.outcome = Outcome::kFailed;
      r.detail = errbuf[0] ? errbuf : curl_easy_strerror(code);
      return r;
    }
    if (!plan.is_redirect || !plan.is_redirect(r.status)) return r;
    if (hop >= plan.max_redirects) {
      r.outcome = Outcome::kTooManyRedirects;
      return r;
    }
    // libcurl resolves the Location against this hop's address.
    char* next = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &next);
    if (!next) {
      r.outcome = Outcome::kUnreadableRedirect;
      return r;
    }
    // The handle owns `next` and the coming reset would invalidate it, hence the copy.
    std::string to = next;
    // An address outside the scope is not announced. It still becomes r.url, so the check at the
    // top of the loop returns kRefused with that address and its reason.
    if (plan.on_redirect && scope_.allows(to)) plan.on_redirect(r.status, r.url, to);
    r.url = std::move(to);
  }
}

}  // namespace veko::shell
