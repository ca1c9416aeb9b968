/*
 * Runs a real DevServer for a test and talks to it over HTTP, so routing, headers and status codes
 * are exercised as a client meets them. TestServer forces its own settings onto the options, and
 * send() opens a new client per request and packs the answer into a Reply. The get, post, del,
 * signup, guest and admin helpers all end in send(), while post_raw() and upload() build requests
 * whose body is not plain JSON. The event-stream helpers need no server: they take a body that has
 * already arrived.
 */
#pragma once
// An in-process server on a free loopback port with a temporary data directory.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server.hpp"

namespace veko::dev::test {

using nlohmann::json;

struct Reply {
  int status = 0;
  json body;  // parsed JSON, or discarded when the body is not JSON
  std::string raw;
  httplib::Headers headers;
  // An absent header and an empty one both answer "". The lookup ignores case, as httplib::Headers
  // does.
  std::string header(const std::string &key) const {
    auto it = headers.find(key);
    return it == headers.end() ? "" : it->second;
  }
};

// mkdtemp overwrites the six X characters in place, so the string it was given is the real path
// afterwards.
inline std::filesystem::path temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veko-devserver-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline const std::string kAdminEmail = "admin@example.com";

class TestServer {
 public:
  // With no dir, the server gets a new directory and deletes it at the end. A given dir is left
  // alone, so a test can start a second server on the data of a first. The options set below
  // replace the caller's values; admin_email is replaced only when empty.
  explicit TestServer(Options o = {}, std::filesystem::path dir = {}) {
    owns_dir_ = dir.empty();
    dir_ = owns_dir_ ? temp_dir() : dir;
    o.port = 0;
    o.host = "127.0.0.1";
    o.data_dir = dir_;
    o.pace_ms = 0;
    o.fast_hash = true;
    o.quiet = true;
    o.threads = 16;
    if (o.admin_email.empty()) o.admin_email = kAdminEmail;
    server_ = std::make_unique<DevServer>(o);
    server_->start();
  }
  ~TestServer() {
    // The server must go before its directory. Left to member destruction, it would still be
    // running while its files are removed.
    server_.reset();
    if (owns_dir_) std::filesystem::remove_all(dir_);
  }

  Context &ctx() { return server_->context(); }
  int port() const { return server_->port(); }
  httplib::Result post_raw(const std::string &path, const std::string &body, const std::string &type) const {
    httplib::Client cli("127.0.0.1", port());
    return cli.Post(path, body, type);
  }
  const std::filesystem::path &dir() const { return dir_; }
  // Call this before handing dir() to a later TestServer; the caller then has to delete the
  // directory.
  void keep_dir() { owns_dir_ = false; }

  // HTTP errors come back as a Reply, and only a failed connection or transfer throws. A method
  // not named below, PATCH included, is sent as GET. GET and OPTIONS drop the body.
  Reply send(const std::string &method, const std::string &path, const std::optional<json> &body = std::nullopt,
             const std::string &token = {}, httplib::Headers headers = {}) const {
    httplib::Client cli("127.0.0.1", server_->port());
    cli.set_read_timeout(20);
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    std::string text = body ? body->dump() : "";
    auto r = [&] {
      if (method == "POST") return cli.Post(path, headers, text, "application/json");
      if (method == "PUT") return cli.Put(path, headers, text, "application/json");
      if (method == "DELETE") return cli.Delete(path, headers, text, "application/json");
      if (method == "OPTIONS") return cli.Options(path, headers);
      return cli.Get(path, headers);
    }();
    if (!r) throw std::runtime_error("request failed: " + method + " " + path);
    // Parsing with exceptions off lets a non-JSON answer through, with its text still in raw.
    Reply out{r->status, json::parse(r->body, nullptr, false), r->body, r->headers};
    return out;
  }
  Reply get(const std::string &path, const std::string &token = {}) const {
    return send("GET", path, std::nullopt, token);
  }
  Reply post(const std::string &path, const json &body, const std::string &token = {}) const {
    return send("POST", path, body, token);
  }
  Reply del(const std::string &path, const std::string &token = {}) const {
    return send("DELETE", path, std::nullopt, token);
  }

  // Registers an account and answers its session.
  json signup(const std::string &email, const std::string &password = "correct horse") const {
    auto r = post("/auth/register", {{"email", email}, {"password", password}});
    // EXPECT does not stop the test, so after a failed registration the caller receives the error
    // body instead of a session.
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.body;
  }
  json guest() const { return post("/auth/guest", json::object()).body; }
  // The --admin-email account's access token (registered on first use).
  std::string admin() {
    // The token is kept because signup() expects 201, which a second registration of the same
    // address would not give.
    if (admin_token_.empty()) admin_token_ = signup(kAdminEmail)["accessToken"].get<std::string>();
    return admin_token_;
  }

 private:
  std::filesystem::path dir_;
  bool owns_dir_ = true;
  std::string admin_token_;
  std::unique_ptr<DevServer> server_;
};

// Uploads one file as the multipart form the client sends.
inline Reply upload(TestServer &s, const std::string &token, const std::string &filename, const std::string &type,
                    const std::string &content) {
  httplib::Client cli("127.0.0.1", s.port());
  // The platform item has no filename, so it travels as an ordinary form field next to the file.
  httplib::MultipartFormDataItems items = {{"file", content, filename, type}, {"platform", "veko", "", ""}};
  auto r = cli.Post("/attachments/upload", {{"Authorization", "Bearer " + token}}, items);
  if (!r) throw std::runtime_error("upload failed");
  return {r->status, json::parse(r->body, nullptr, false), r->body, r->headers};
}

// A two-page PDF with an uncompressed object table.
inline const std::string kPdf =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Count 2 >> endobj\n"
    "3 0 obj << /Type /Page >> endobj\n4 0 obj << /Type/Page >> endobj\n%%EOF\n";

// Splits an event-stream body into its data payloads; fails the test on a malformed block.
inline std::vector<std::string> sse_payloads(const std::string &body) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < body.size()) {
    auto end = body.find("\n\n", start);
    EXPECT_NE(end, std::string::npos) << "unterminated block at " << start;
    // Without this break, npos + 2 would wrap round to 1 and the loop would start again near the
    // front.
    if (end == std::string::npos) break;
    std::string block = body.substr(start, end - start);
    EXPECT_EQ(block.rfind("data: ", 0), 0u) << block;
    EXPECT_EQ(block.find('\n'), std::string::npos) << "one data line per block: " << block;
    // Six is the length of "data: ". A body of "data: a\n\ndata: b\n\n" ends its first block at 7,
    // resumes at 9 and yields "a" and "b".
    out.push_back(block.substr(6));
    start = end + 2;
  }
  return out;
}

// The closing [DONE] marker is not valid JSON, so it becomes a JSON string; other payloads that do
// not parse throw.
inline std::vector<json> sse_events(const std::string &body) {
  std::vector<json> out;
  for (const auto &p : sse_payloads(body)) out.push_back(p == "[DONE]" ? json("[DONE]") : json::parse(p));
  return out;
}

}  // namespace veko::dev::test
