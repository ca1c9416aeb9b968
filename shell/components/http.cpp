/*
 * Runs each page's HTTP request on its own curl thread and hands the body back in chunks as the
 * page asks for them. fetch checks the request and returns a request handle; fetch_send starts the
 * thread and is answered at the final headers with a second handle; fetch_read_body drains the
 * body through that one until the end marker. Page calls and the worker meet in a shared Transfer
 * guarded by its mutex. A slow reader makes the worker pause, and a read that drains the buffer or
 * a cancel wakes it.
 */
#include "http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <optional>
#include <utility>

#include "transfer.h"

namespace veko::shell {
namespace {

constexpr size_t kChunk = 64 * 1024;        // bytes per fetch_read_body answer
// The gap between the two marks keeps a transfer from pausing and resuming at every read. Paused
// with exactly 1 MiB buffered, it takes 13 reads of 64 KiB to get below the lower mark: 12 leave
// 256 KiB, which is not yet below it.
constexpr size_t kHighWater = 1024 * 1024;  // pause the transfer above this much buffered
constexpr size_t kLowWater = 256 * 1024;    // and resume below this
constexpr long kDefaultMaxRedirects = 20;

// Used when the status line carried no reason phrase. An unlisted status gives an empty text.
const char* standard_reason(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Content";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "";
  }
}

// The characters HTTP allows in a method or header name. Both are written into the request as they
// stand, so a space, colon or line break in them would change how the request is read.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= 0x20 || c >= 0x7f || std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != std::string_view::npos)
      return false;
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Line ends are cut from the back only, because curl passes header lines with their CR LF still
// attached.
std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

// Each answer is an array of byte values with the flag as one extra last element: 0 for data, 1
// for the end of the body. "hi" becomes [104, 105, 0], and the end is [1].
json byte_array(std::string_view bytes, int flag) {
  json::array_t a;
  a.reserve(bytes.size() + 1);
  for (unsigned char c : bytes) a.emplace_back(static_cast<unsigned>(c));
  a.emplace_back(flag);
  return json(std::move(a));
}

// A non-negative integer, however the JSON reader typed it.
bool is_count(const json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0); }

}  // namespace

// Shared by the request handle, the response handle, the thread list and the worker, and freed
// when the last of them lets go. The members above the mutex are set before the request is
// registered and are then read without a lock; those below it are read and written under mu.
struct HttpComponent::Transfer {
  // Fixed when the request is created.
  std::string owner;  // label of the window whose page made the request
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  long max_redirects = kDefaultMaxRedirects;
  long connect_timeout_ms = 0;

  std::mutex mu;
  CURLM* multi = nullptr;  // set while the worker runs; used to wake it
  bool sent = false;
  bool cancelled = false;
  bool resume = false;  // the reader drained the buffer below the low-water mark
  bool paused = false;
  bool finished = false;  // the transfer is over (error says how)
  bool thread_done = false;
  std::string error;
  Responder send_responder;  // fetch_send, answered once the final headers are in
  Responder pending_read;    // fetch_read_body waiting for data
  std::uint32_t response_rid = 0;
  std::string buffer;
  // Where the unread bytes in buffer start; what lies before it has already been handed out.
  size_t offset = 0;

  size_t available() const { return buffer.size() - offset; }

  // The caller holds mu. Read bytes are skipped by moving offset, and the front is erased only
  // once 256 KiB of it is used up, so the remainder is not shifted for every chunk. With 1 MiB
  // buffered, the fourth 64 KiB take reaches 262144 and erases.
  std::string take(size_t n) {
    n = std::min(n, available());
    std::string chunk = buffer.substr(offset, n);
    offset += n;
    if (offset == buffer.size()) {
      buffer.clear();
      offset = 0;
    } else if (offset >= kLowWater) {
      buffer.erase(0, offset);
      offset = 0;
    }
    return chunk;
  }

  // The caller holds mu. run() clears multi under the same lock before its curl handle goes away,
  // so a late wake cannot touch a destroyed handle.
  void wake() {
    if (multi) curl_multi_wakeup(multi);
  }

  // Only raises the flag and wakes the worker; the waiting responders are answered by run() when
  // the transfer ends. If the request was not sent yet, send() sees the flag and refuses it.
  void cancel() {
    std::lock_guard lock(mu);
    cancelled = true;
    wake();
  }
};

namespace {

using Transfer = HttpComponent::Transfer;

class HttpRequest : public Resource {
 public:
  explicit HttpRequest(std::shared_ptr<Transfer> t) : transfer(std::move(t)) {}
  // The worker also closes this handle after run() returns; by then the transfer is over and the
  // flag changes nothing.
  void close() override { transfer->cancel(); }
  std::shared_ptr<Transfer> transfer;
};

class HttpResponse : public Resource {
 public:
  explicit HttpResponse(std::shared_ptr<Transfer> t) : transfer(std::move(t)) {}
  void close() override { cancel_body(); }

  // Drops what is buffered, stops a transfer that is still running and fails a waiting read. The
  // responder is taken out under the lock but called after it, so an answer that leads to another
  // call on this transfer does not deadlock.
  void cancel_body() {
    Responder pending;
    {
      std::lock_guard lock(transfer->mu);
      if (!transfer->finished) transfer->cancelled = true;
      transfer->buffer.clear();
      transfer->offset = 0;
      transfer->wake();
      pending = std::move(transfer->pending_read);
      // Moving does not in general promise an empty source, so null is assigned to keep the same
      // read from being answered twice.
      transfer->pending_read = nullptr;
    }
    if (pending) pending(CommandResult::failure("request cancelled"));
  }

  std::shared_ptr<Transfer> transfer;
};

// State of one hop (one request/response exchange without following redirects).
struct Hop {
  std::shared_ptr<Transfer> t;
  HttpComponent* component;
  ResourceTable* resources;
  CURL* easy;
  bool allow_redirect;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  bool redirect = false;  // a redirect we will follow; its body is dropped
};

// curl calls this on the worker for each header line, and the blank line ends a block. Lines are
// collected in the hop until then, when the block is judged interim, a redirect or the answer to
// fetch_send. Returning anything but the full length would make curl abort the transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* hop = static_cast<Hop*>(user);
  std::string_view line(data, size * n);
  // A status line starts a new block. After a 103 the final response follows on the same hop, and
  // the interim headers must not mix with its own.
  if (line.rfind("HTTP/", 0) == 0) {
    hop->headers.clear();
    hop->reason.clear();
    hop->redirect = false;
    // "HTTP/1.1 200 OK": the reason phrase follows the second space (absent in HTTP/2).
    if (size_t sp = line.find(' '); sp != line.npos)
      if (size_t sp2 = line.find(' ', sp + 1); sp2 != line.npos) hop->reason = trim(line.substr(sp2 + 1));
    return line.size();
  }
  if (line != "\r\n" && line != "\n") {
    if ((line.front() == ' ' || line.front() == '\t') && !hop->headers.empty()) {
      hop->headers.back().second += " " + trim(line);  // obsolete line folding
    } else if (size_t colon = line.find(':'); colon != line.npos) {
      hop->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return line.size();
  }

  long status = 0;
  curl_easy_getinfo(hop->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200 && status != 101) return line.size();  // interim response
  bool has_location =
      std::any_of(hop->headers.begin(), hop->headers.end(), [](const auto& h) { return lower(h.first) == "location"; });
  // All conditions must hold. When the hop may not follow redirects, or there is no Location, a
  // 302 goes to the page as an ordinary response with its body.
  if (hop->allow_redirect && has_location &&
      (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)) {
    hop->redirect = true;
    return line.size();
  }

  char* effective = nullptr;
  curl_easy_getinfo(hop->easy, CURLINFO_EFFECTIVE_URL, &effective);
  json headers = json::array();
  for (auto& [name, value] : hop->headers) headers.push_back(json::array({name, value}));
  std::string reason = hop->reason.empty() ? standard_reason(status) : hop->reason;

  auto& t = hop->t;
  // The handle is recorded for the window before the page hears of it, so page_gone can close it
  // even if the page never reads the body.
  auto rid = hop->resources->add(std::make_shared<HttpResponse>(t));
  hop->component->own(t->owner, rid);
  Responder respond;
  {
    // Storing the handle and taking the responder is one step: run() then knows which handle to
    // close and does not answer fetch_send again.
    std::lock_guard lock(t->mu);
    t->response_rid = rid;
    respond = std::move(t->send_responder);
    t->send_responder = nullptr;
  }
  if (respond)
    respond(CommandResult::success({{"status", status},
                                    {"statusText", reason},
                                    {"url", effective ? effective : ""},
                                    {"headers", std::move(headers)},
                                    {"rid", rid}}));
  return line.size();
}

// Returning the full length tells curl the data was accepted, which is also how a redirect's body
// is discarded. A return of 0 is a write error to curl and ends the transfer.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* hop = static_cast<Hop*>(user);
  size_t len = size * n;
  if (hop->redirect) return len;
  auto& t = hop->t;
  Responder pending;
  std::string chunk;
  {
    std::lock_guard lock(t->mu);
    if (t->cancelled) return 0;  // aborts the transfer
    // Tested before the append, so the buffer can pass the mark by one block. No read can be
    // waiting here, because reads wait only on an empty buffer.
    if (t->available() >= kHighWater) {
      t->paused = true;
      return CURL_WRITEFUNC_PAUSE;  // curl hands the same data again after resuming
    }
    t->buffer.append(data, len);
    // A waiting read gets at most 64 KiB of the new data; any rest stays buffered for the next
    // read. The answer goes out after the lock is released.
    if (t->pending_read) {
      pending = std::move(t->pending_read);
      t->pending_read = nullptr;
      chunk = t->take(kChunk);
    }
  }
  if (pending) pending(CommandResult::success(byte_array(chunk, 0)));
  return len;
}

// Request-body headers that a browser drops when a redirect turns the request into a GET.
bool is_body_header(const std::string& lname) {
  return lname == "content-type" || lname == "content-encoding" || lname == "content-language" ||
         lname == "content-location";
}

// Credentials never follow a redirect to another origin.
bool is_credential_header(const std::string& lname) {
  return lname == "authorization" || lname == "cookie" || lname == "proxy-authorization";
}

}  // namespace

HttpComponent::HttpComponent(ResourceTable& resources, HttpScope scope)
    : resources_(resources), scope_(std::move(scope)) {
  init_curl();  // before any transfer thread exists
}

// The list is swapped out first because each worker takes threads_mu_ at its end, and joining
// while holding it would deadlock. All transfers are cancelled before the first join, so they wind
// down together instead of one after another.
HttpComponent::~HttpComponent() {
  std::vector<std::pair<std::shared_ptr<Transfer>, std::thread>> threads;
  {
    std::lock_guard lock(threads_mu_);
    threads.swap(threads_);
  }
  for (auto& [t, th] : threads) t->cancel();
  for (auto& [t, th] : threads) th.join();
}

void HttpComponent::invoke(Invocation inv) {
  const std::string& cmd = inv.command;
  const json& args = inv.args;
  if (cmd == "fetch") {
    CommandResult r;
    try {
      r = fetch(inv);
    } catch (const std::exception& e) {
      r = CommandResult::failure(std::string("http.fetch: invalid request: ") + e.what());
    }
    inv.respond(std::move(r));
    return;
  }
  // The range is checked on the 64-bit value, so 4294967296 is refused instead of wrapping to
  // handle 0.
  if (!args.is_object() || !args.contains("rid") || !is_count(args["rid"]) ||
      args["rid"].get<std::uint64_t>() > UINT32_MAX) {
    inv.respond(CommandResult::failure("http." + cmd + ": missing rid"));
    return;
  }
  auto rid = args["rid"].get<std::uint32_t>();
  if (cmd == "fetch_send") return send(rid, std::move(inv.respond));
  if (cmd == "fetch_read_body") return read_body(rid, std::move(inv.respond));
  if (cmd == "fetch_cancel") {
    auto req = resources_.get<HttpRequest>(rid);
    if (!req) return inv.respond(CommandResult::failure(ResourceTable::invalid(rid)));
    // The request handle stays open here. A running transfer stops and its thread closes the
    // handle; an unsent request can no longer be sent.
    req->transfer->cancel();
    return inv.respond(CommandResult::success());
  }
  if (cmd == "fetch_cancel_body") {
    auto res = resources_.get<HttpResponse>(rid);
    if (!res) return inv.respond(CommandResult::failure(ResourceTable::invalid(rid)));
    // close() below calls cancel_body a second time through the resource hook; it then finds no
    // waiting read and an empty buffer.
    res->cancel_body();
    resources_.close(rid);
    return inv.respond(CommandResult::success());
  }
  inv.respond(CommandResult::failure("http." + cmd + ": unknown command"));
}

// Fills in the whole Transfer before registering it, so a refused request leaves no handle behind.
// Nothing is sent until fetch_send.
CommandResult HttpComponent::fetch(const Invocation& inv) {
  const json& args = inv.args;
  if (!args.is_object() || !args.contains("clientConfig") || !args["clientConfig"].is_object())
    return CommandResult::failure("http.fetch: missing clientConfig");
  const json& c = args["clientConfig"];
  auto t = std::make_shared<Transfer>();

  if (!c.contains("url") || !c["url"].is_string()) return CommandResult::failure("http.fetch: missing url");
  t->url = c["url"].get<std::string>();
  std::string refusal;
  if (!scope_.allows(t->url, &refusal)) return CommandResult::failure(refusal);

  // A missing or non-string method means GET. "post" is rewritten to "POST" below, while "purge"
  // is not in that list and stays as written.
  t->method = c.contains("method") && c["method"].is_string() ? c["method"].get<std::string>() : "GET";
  // Standard methods are matched case-insensitively and sent in upper case, like fetch does.
  for (const char* m : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH"})
    if (lower(t->method) == lower(m)) t->method = m;
  if (!is_token(t->method)) return CommandResult::failure("http.fetch: invalid method");

  if (c.contains("headers") && !c["headers"].is_null()) {
    for (const auto& h : c["headers"]) {
      if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string())
        return CommandResult::failure("http.fetch: headers must be [name, value] pairs");
      // The value is trimmed before the test, so a line end at its tail is dropped, but one in the
      // middle is refused because it would start a second header. The explicit length 3 is needed
      // for the zero byte to count as part of the set.
      auto name = h[0].get<std::string>(), value = trim(h[1].get<std::string>());
      if (!is_token(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return CommandResult::failure("http.fetch: invalid header " + (is_token(name) ? name : std::string("name")));
      // curl frames the message itself; letting these through would let a caller desynchronise it.
      auto lname = lower(name);
      // These are left out without an error, and the request goes on with the remaining headers.
      if (lname == "host" || lname == "content-length" || lname == "transfer-encoding" || lname == "connection")
        continue;
      t->headers.emplace_back(std::move(name), std::move(value));
    }
  }

  // Null or absent means no body, while [] is a body of zero bytes. An element such as 256 or -1
  // refuses the whole request.
  if (c.contains("data") && !c["data"].is_null()) {
    if (!c["data"].is_array()) return CommandResult::failure("http.fetch: data must be a byte array");
    std::string body;
    body.reserve(c["data"].size());
    for (const auto& b : c["data"]) {
      if (!is_count(b) || b.get<std::uint64_t>() > 255)
        return CommandResult::failure("http.fetch: data must be a byte array");
      body.push_back(static_cast<char>(b.get<unsigned>()));
    }
    t->body = std::move(body);
  }

  if (c.contains("maxRedirections") && is_count(c["maxRedirections"]))
    t->max_redirects = c["maxRedirections"].get<long>();
  if (c.contains("connectTimeout") && is_count(c["connectTimeout"]))
    t->connect_timeout_ms = c["connectTimeout"].get<long>();
  if (c.contains("proxy") && !c["proxy"].is_null())
    return CommandResult::failure("http.fetch: proxy settings are not supported");
  // Only a member set to true is refused; an object whose switches are all false passes.
  if (c.contains("danger") && c["danger"].is_object())
    for (const auto& [k, v] : c["danger"].items())
      if (v.is_boolean() && v.get<bool>())
        return CommandResult::failure("http.fetch: certificate and host name checks cannot be turned off");

  // Kept in the transfer because the response handle is created later on the worker, where the
  // invocation is no longer at hand.
  t->owner = inv.window_label;
  auto rid = resources_.add(std::make_shared<HttpRequest>(t));
  own(t->owner, rid);
  return CommandResult::success(rid);
}

// Called from fetch and, through on_header, from worker threads, hence the mutex of its own. The
// sweep asks the resource table while owned_mu_ is held, so code holding the table's lock must not
// call in here.
void HttpComponent::own(const std::string& window_label, std::uint32_t rid) {
  std::lock_guard lock(owned_mu_);
  auto& rids = owned_[window_label];
  // Handles closed the ordinary way are forgotten now and then, so the list stays short.
  if (rids.size() >= 64) std::erase_if(rids, [this](std::uint32_t r) { return !resources_.get<Resource>(r); });
  rids.push_back(rid);
}

// The handles are taken out under the lock and closed after it, because closing takes each
// transfer's mutex and may answer a waiting read.
void HttpComponent::page_gone(std::string_view window_label) {
  std::vector<std::uint32_t> rids;
  {
    std::lock_guard lock(owned_mu_);
    auto it = owned_.find(window_label);
    if (it == owned_.end()) return;
    rids.swap(it->second);
    owned_.erase(it);
  }
  // Closing cancels: a transfer paused on an unread body ends instead of waiting for a reader.
  for (auto rid : rids) resources_.close(rid);
}

// The caller holds threads_mu_. Joining here is short, since thread_done is set in the worker's
// last locked section. The transfer's mutex is released before the erase, which may destroy the
// Transfer along with it.
void HttpComponent::reap_locked() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    bool done;
    {
      std::lock_guard tl(it->first->mu);
      done = it->first->thread_done;
    }
    if (done) {
      it->second.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

// The wait releases threads_mu_, which the workers need to mark themselves done. False means the
// limit passed first; threads still running stay in the list.
bool HttpComponent::wait_for_transfers(std::chrono::milliseconds limit) {
  std::unique_lock lock(threads_mu_);
  bool idle = threads_cv_.wait_for(lock, limit, [this] {
    return std::all_of(threads_.begin(), threads_.end(), [](auto& entry) {
      std::lock_guard tl(entry.first->mu);
      return entry.first->thread_done;
    });
  });
  reap_locked();
  return idle;
}

void HttpComponent::send(std::uint32_t rid, Responder respond) {
  auto req = resources_.get<HttpRequest>(rid);
  if (!req) return respond(CommandResult::failure(ResourceTable::invalid(rid)));
  auto t = req->transfer;
  {
    std::lock_guard lock(t->mu);
    if (t->sent) return respond(CommandResult::failure("http.fetch_send: the request was already sent"));
    if (t->cancelled) return respond(CommandResult::failure("request cancelled"));
    // Set under the same lock as the test above, so two sends of one handle cannot both start a
    // thread.
    t->sent = true;
    t->send_responder = std::move(respond);
  }
  // The transfer's lock is already released at this point. reap_locked and the end of the worker
  // take threads_mu_ first and mu second, and nesting them the other way round could deadlock.
  std::lock_guard lock(threads_mu_);
  reap_locked();  // so the list stays short
  // threads_mu_ is held while the thread starts, so even a very quick worker cannot mark itself
  // done before its entry is in the list.
  threads_.emplace_back(t, std::thread([this, t, rid] {
                          run(t);
                          // Until the transfer ends, fetch_cancel on the request handle still stops it.
                          resources_.close(rid);
                          // Marked under threads_mu_: a reaper that sees thread_done joins this thread while holding
                          // that lock, so nothing may wait for it after the flag is set.
                          std::lock_guard l(threads_mu_);
                          {
                            std::lock_guard tl(t->mu);
                            t->thread_done = true;
                          }
                          threads_cv_.notify_all();
                        }));
}

// Buffered bytes are served first, then the end or the error, so data received before a failure
// still reaches the page. With neither at hand the responder is parked, and on_body, run() or
// cancel_body answers it later. At most one read can wait.
void HttpComponent::read_body(std::uint32_t rid, Responder respond) {
  auto res = resources_.get<HttpResponse>(rid);
  if (!res) return respond(CommandResult::failure(ResourceTable::invalid(rid)));
  auto& t = res->transfer;
  CommandResult result;
  bool ended = false;
  {
    std::lock_guard lock(t->mu);
    if (t->pending_read) return respond(CommandResult::failure("http.fetch_read_body: a read is already waiting"));
    if (t->available() > 0) {
      result = CommandResult::success(byte_array(t->take(kChunk), 0));
      // Checked after the take, so the read that crosses the low mark is the one that wakes the
      // worker. The worker collects the request through plan.resumed.
      if (t->paused && t->available() < kLowWater) {
        t->paused = false;
        t->resume = true;
        t->wake();
      }
    } else if (t->finished) {
      ended = true;
      result = t->error.empty() ? CommandResult::success(byte_array({}, 1)) : CommandResult::failure(t->error);
    } else {
      t->pending_read = std::move(respond);
      return;
    }
  }
  // Closing runs cancel_body, which locks the transfer's mutex, so it has to wait until the block
  // above has ended. After this a further read gets the invalid-id failure.
  if (ended) resources_.close(rid);
  respond(std::move(result));
}

// The body of the worker thread. It describes the request as a plan of callbacks, lets the
// transfer run it hop by hop, then records the outcome and answers whoever still waits. The
// callbacks refer to locals of this function, so the plan must not outlive it.
void HttpComponent::run(std::shared_ptr<Transfer> t) {
  ScopedTransfer transfer(scope_);
  {
    std::lock_guard lock(t->mu);
    t->multi = transfer.multi();
  }

  // Working copies, because a redirect may change the method and drop headers or the body.
  std::string method = t->method;
  auto headers = t->headers;
  auto body = t->body;
  Hop hop{t, this, &resources_, nullptr, false, {}, {}, false};

  TransferPlan plan;
  plan.url = t->url;
  plan.max_redirects = t->max_redirects;
  plan.connect_timeout_ms = t->connect_timeout_ms;
  plan.prepare = [&](CURL* easy, const std::string&, bool may_follow) {
    // Overwritten in place for each hop: curl is given the address of this one object, and
    // leftovers of the previous hop must not show up in the next.
    hop = Hop{t, this, &resources_, easy, may_follow, {}, {}, false};
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Keeps a proxy's reply to CONNECT out of on_header, which would take it for the server's
    // response.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
    if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!body && (method == "POST" || method == "PUT" || method == "PATCH")) body.emplace();  // sends Content-Length: 0
    if (body && method != "GET" && method != "HEAD") {
      // The size is given explicitly because the body may contain zero bytes. curl does not copy
      // the data set with POSTFIELDS, so body must stay unchanged while the hop runs.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
    }
    // A name with a colon and no value tells curl to leave that header out, here its own Expect.
    // To send a header with an empty value curl wants a semicolon, so an empty X-Tag is passed as
    // "X-Tag;".
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (auto& [name, value] : headers)
      list = curl_slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
    return list;
  };
  plan.is_redirect = [&](long) { return hop.redirect; };
  plan.on_redirect = [&](long status, const std::string& from, const std::string& to) {
    // A 303 turns everything but HEAD into GET, and 301 or 302 do so only for POST. A PUT answered
    // with 302 stays a PUT with its body, and 307 and 308 keep method and body in every case.
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
      method = "GET";
      body.reset();
      std::erase_if(headers, [](const auto& h) { return is_body_header(lower(h.first)); });
    }
    // Compared between one hop and the next. The headers are erased from the working copy, so they
    // stay off even if a later redirect leads back to the first origin.
    if (parse_url(to)->origin() != parse_url(from)->origin())
      std::erase_if(headers, [](const auto& h) { return is_credential_header(lower(h.first)); });
  };
  plan.cancelled = [&] {
    std::lock_guard lock(t->mu);
    return t->cancelled;
  };
  plan.resumed = [&] {
    std::lock_guard lock(t->mu);
    // Reads and clears the flag in one step, so one drained buffer causes one resume.
    return std::exchange(t->resume, false);
  };

  TransferResult result = transfer.run(plan);
  std::string error;
  switch (result.outcome) {
    using enum TransferResult::Outcome;
    case kDone: break;
    case kCancelled: error = "request cancelled"; break;
    case kFailed: {
      auto parsed = parse_url(result.url);
      error = "request to " + (parsed ? parsed->origin() : std::string("the server")) + " failed: " + result.detail;
      break;
    }
    case kRefused: error = "redirect refused: " + result.detail; break;
    case kUnreadableRedirect: error = "redirect refused: no usable Location"; break;
    case kTooManyRedirects: error = "redirect refused: too many redirects"; break;
  }

  Responder send_responder, pending;
  std::uint32_t response_rid = 0;
  {
    // Publishes the end in one step: later reads see finished, wake() no longer finds a curl
    // handle, and both responders are taken so that nobody else answers them.
    std::lock_guard lock(t->mu);
    t->finished = true;
    t->error = error;
    t->multi = nullptr;
    send_responder = std::move(t->send_responder);
    t->send_responder = nullptr;
    pending = std::move(t->pending_read);
    t->pending_read = nullptr;
    response_rid = t->response_rid;
  }
  // Still set only if no final headers reached the page, so fetch_send is answered here with the
  // reason.
  if (send_responder) send_responder(CommandResult::failure(error.empty() ? "no response" : error));
  // With no read waiting, the response handle stays open so the page can drain what is buffered;
  // read_body closes it on reaching the end.
  if (pending) {
    // A waiting read can only be here with an empty buffer: deliver the end or the error.
    if (response_rid) resources_.close(response_rid);
    pending(error.empty() ? CommandResult::success(byte_array({}, 1)) : CommandResult::failure(error));
  }
}

}  // namespace veko::shell
