// The analyst's working material: uploaded documents, the user's memory facts and instrument search.
#include <algorithm>
#include <cctype>

#include "crypto.hpp"
#include "market.hpp"
#include "routes.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

constexpr size_t kMaxUploadBytes = 20u * 1024 * 1024;
// 720 hours is 30 days, or 2,592,000 seconds; the upload route adds it to a time in seconds,
// unlike ready_at_ms, which is in milliseconds.
constexpr int64_t kAttachmentTtl = 720 * 3600;  // seconds

std::string lower(std::string s) {
  // The cast is needed because std::tolower is undefined for negative values, which bytes above
  // 0x7F become where char is signed.
  for (auto &ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

std::string upper(std::string s) {
  for (auto &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Searching backwards from position 0 can only match at the start, so the rest of a large upload
// is not scanned.
bool starts_with(const std::string &s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// The declared type must match what the bytes are; "image/jpg" is a common alias.
bool content_matches(const std::string &mime, const std::string &data) {
  if (mime == "application/pdf") return starts_with(data, "%PDF-");
  // Each signature becomes a string_view by its C string length, so one containing a zero byte
  // would be cut short there; none of these does.
  if (mime == "image/png") return starts_with(data, "\x89PNG\r\n\x1a\n");
  if (mime == "image/jpeg" || mime == "image/jpg") return starts_with(data, "\xFF\xD8\xFF");
  // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped. The length test comes
  // first because compare throws when its start lies past the end of the data.
  if (mime == "image/webp") return data.size() >= 12 && starts_with(data, "RIFF") && data.compare(8, 4, "WEBP") == 0;
  if (mime == "image/avif") return data.size() >= 12 && data.compare(4, 8, "ftypavif") == 0;
  return false;
}

bool allowed_type(const std::string &mime) {
  for (const char *t : {"application/pdf", "image/png", "image/jpeg", "image/jpg", "image/webp", "image/avif"})
    if (mime == t) return true;
  return false;
}

// Page objects ("/Type /Page", not "/Type /Pages") in an uncompressed object table.
int64_t pdf_pages(const std::string &data) {
  int64_t pages = 0;
  for (size_t at = data.find("/Type"); at != std::string::npos; at = data.find("/Type", at + 5)) {
    // Whitespace between the key and its value is optional, so "/Type/Page" and "/Type /Page" both
    // count.
    size_t p = at + 5;
    while (p < data.size() && (data[p] == ' ' || data[p] == '\r' || data[p] == '\n')) ++p;
    // p is at most data.size(), where compare sees an empty tail and simply does not match. The
    // check on the following character rejects "/Pages", the tree node, and the size test before
    // it keeps that read in range.
    if (data.compare(p, 5, "/Page") == 0 && (p + 5 >= data.size() || data[p + 5] != 's')) ++pages;
  }
  return pages;
}

// Builds the client's view of a row. The status is worked out on reading, by comparing now_ms with
// the stored ready time, so nothing has to update the row when processing ends. Until then the
// page count and error stay null, even though the row already holds them.
json attachment_json(const Row &r, int64_t now_ms) {
  // Processing finishes once its time has come; the row keeps the final outcome.
  bool done = now_ms >= r.integer(6);
  json j = {{"id", r.text(0)},
            {"filename", r.text(1)},
            {"mimeType", r.text(2)},
            {"sizeBytes", r.integer(3)},
            {"status", done ? r.text(4) : "PROCESSING"},
            {"pageCount", nullptr},
            {"errorMessage", nullptr},
            {"createdAt", r.text(7)},
            {"expiresAt", r.text(8)}};
  if (done && !r.is_null(5)) j["pageCount"] = r.integer(5);
  if (done && !r.is_null(9)) j["errorMessage"] = r.text(9);
  return j;
}

// attachment_json reads these by position: 4 is outcome, 5 page_count, 6 ready_at_ms, 8 expires_at
// and 9 error_message. chat_attachments also reads 8 directly. Reordering the list means changing
// both; a new column belongs at the end.
const char *kAttachmentColumns =
    "id, filename, mime_type, size_bytes, outcome, page_count, ready_at_ms, created_at, expires_at, error_message";

json fact_json(const Row &r) {
  // With exceptions off, text that does not parse gives a discarded value, which is not an array,
  // so the fact is still listed, with no symbols.
  json symbols = json::parse(r.text(3), nullptr, false);
  return {{"id", r.text(0)},
          {"type", r.text(1)},
          {"content", r.text(2)},
          {"symbols", symbols.is_array() ? symbols : json::array()},
          {"recordedAt", r.text(4)}};
}

constexpr size_t kMaxFactsPerRequest = 500;
constexpr size_t kMaxFactType = 40, kMaxFactContent = 2000, kMaxFactSymbols = 20, kMaxSymbol = 32;

// Also refuses oversized fields, so a malformed count never hides a fact that was merely too long.
void require_fact_list(const json &body) {
  // Both the add and the replace route call this before opening their transaction, so a refused
  // list leaves the stored facts as they were.
  if (!body.contains("facts") || !body["facts"].is_array()) throw HttpError(400, "facts must be a list", "validation");
  if (body["facts"].size() > kMaxFactsPerRequest)
    throw HttpError(400, "at most " + std::to_string(kMaxFactsPerRequest) + " facts per request", "validation");
  for (const auto &f : body["facts"]) {
    // Entries that are not objects pass here because add_facts counts them as malformed instead of
    // failing the request.
    if (!f.is_object()) continue;
    // Called only for the 400 it throws on an overlong value; the returned text is dropped. A
    // missing or non-string field gives "" and is left for add_facts to count.
    text_field(f, "type", kMaxFactType);
    text_field(f, "content", kMaxFactContent);
    if (f.contains("symbols") && f["symbols"].is_array()) {
      if (f["symbols"].size() > kMaxFactSymbols) throw HttpError(400, "a fact names at most 20 symbols", "validation");
      for (const auto &sym : f["symbols"])
        if (sym.is_string() && sym.get_ref<const std::string &>().size() > kMaxSymbol)
          throw HttpError(400, "symbol is too long", "validation");
    }
  }
}

// A file name as the client shows it: valid UTF-8 without control characters, at most 255 bytes.
bool valid_filename(const std::string &name) {
  if (name.size() > 255) return false;
  for (size_t i = 0; i < name.size();) {
    auto c = static_cast<unsigned char>(name[i]);
    // The high bits of the lead byte give the sequence length: 110 means 2, 1110 means 3, 11110
    // means 4. Anything else, such as a stray continuation byte, gives 0 and is refused. For
    // example 0xC3 shifted right by 5 is 6, so it needs one more byte.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Must stay ahead of the continuation loop, which reads up to name[i + len - 1].
    if (len == 0 || i + len > name.size()) return false;
    if (len == 1 && (c < 0x20 || c == 0x7F)) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Adds well-formed facts the user does not already hold (same type and content); answers the counts.
// Runs inside the caller's transaction.
json add_facts(Context &ctx, const std::string &user_id, const json &body) {
  int64_t injected = 0, duplicate = 0, malformed = 0;
  {
    for (const auto &f : body["facts"]) {
      // f is const, and reading a missing key of a const json object with [] is undefined, so each
      // contains test must come before the access it guards.
      if (!f.is_object() || !f.contains("content") || !f["content"].is_string() ||
          f["content"].get<std::string>().empty() || !f.contains("type") || !f["type"].is_string() ||
          f["type"].get<std::string>().empty()) {
        ++malformed;
        continue;
      }
      // Symbols are stored in upper case, and the bulk delete upper-cases its own symbol before
      // comparing; the two must stay alike. Entries that are empty or not strings are dropped
      // without making the fact malformed.
      json symbols = json::array();
      if (f.contains("symbols") && f["symbols"].is_array())
        for (const auto &s : f["symbols"])
          if (s.is_string() && !s.get<std::string>().empty()) symbols.push_back(upper(s.get<std::string>()));
      std::string type = f["type"], content = f["content"];
      // Rows inserted earlier in this loop are seen too, so a fact repeated within one request
      // counts as a duplicate. Symbols are not part of the comparison: the same type and content
      // with other symbols is a duplicate, and the stored symbols stay.
      if (ctx.db->one("SELECT 1 FROM memory_facts WHERE user_id = ? AND type = ? AND content = ?",
                      {user_id, type, content})) {
        ++duplicate;
        continue;
      }
      // Ids are the server's: a backup's ids could collide with another user's rows.
      ctx.db->exec(
          "INSERT INTO memory_facts (id, user_id, type, content, symbols, recorded_at, seq) "
          "VALUES (?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM memory_facts))",
          {crypto::random_id("fact_"), user_id, type, content, symbols.dump(), iso_now()});
      ++injected;
    }
  }
  return {{"injected", injected}, {"reasons", {{"duplicate", duplicate}, {"malformed", malformed}}}};
}

}  // namespace

// Turns attachment ids into the records a chat may use, all or nothing: the first id that is
// unknown, expired or not ready throws. Repeated ids are answered once, in the order they first
// appear.
json chat_attachments(Context &ctx, const std::string &user_id, const std::vector<std::string> &ids) {
  json out = json::array();
  std::vector<std::string> seen;
  // The clock is read once, before the loop, so every id is judged against the same moment.
  auto now_ms = now_millis();
  auto now_iso = iso_now();
  for (const auto &id : ids) {
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    // Same answer for another user's id as for an unknown one, so ids cannot be probed.
    auto row = ctx.db->one(
        std::string("SELECT ") + kAttachmentColumns + " FROM attachments WHERE id = ? AND user_id = ?", {id, user_id});
    if (!row) throw HttpError(404, "Attachment not found");
    auto record = attachment_json(*row, now_ms);
    const std::string name = record["filename"];
    // Both times come from the same formatter, so text order is time order.
    if (row->text(8) <= now_iso)
      throw HttpError(409, "The attachment \"" + name + "\" has expired; attach it again", "attachment_expired");
    // Tested before the general check below, which would otherwise report a document still in
    // progress as unreadable.
    if (record["status"] == "PROCESSING")
      throw HttpError(409, "The attachment \"" + name + "\" is still being processed", "attachment_not_ready");
    if (record["status"] != "READY")
      throw HttpError(409, "The attachment \"" + name + "\" could not be read", "attachment_not_ready");
    out.push_back(std::move(record));
  }
  return out;
}

void register_attachment_routes(Api &api) {
  auto &ctx = api.ctx();

  api.post(
      "/attachments/upload", Access::User,
      [&ctx](Call &c) {
        if (!c.req.has_file("file"))
          throw HttpError(400, "Send the document as the multipart field \"file\"", "validation");
        const auto file = c.req.get_file_value("file");
        auto mime = lower(file.content_type);
        if (!allowed_type(mime))
          throw HttpError(415, "Only PDF, PNG, JPEG, WebP and AVIF files can be attached", "unsupported_type");
        if (file.content.size() > kMaxUploadBytes) throw HttpError(413, "The file is larger than 20 MB", "too_large");
        if (file.content.empty()) throw HttpError(400, "The file is empty", "validation");

        std::string outcome = "READY";
        DbValue pages = nullptr, error = nullptr;
        // A file whose bytes do not fit its type is not an HTTP error. The upload still answers
        // 201, and the client learns of the failure once the ready time has passed.
        if (!content_matches(mime, file.content)) {
          outcome = "FAILED";
          error = std::string("The file could not be read as ") + (mime == "application/pdf" ? "a PDF" : "an image");
        } else if (mime == "application/pdf") {
          auto n = pdf_pages(file.content);
          // pages stays null unless a page was found, so a failed PDF carries no count.
          if (n > 0) pages = n;
          else outcome = "FAILED", error = std::string("The PDF has no readable pages");
        } else {
          pages = int64_t{1};
        }
        // This and the conversationId check are the last refusals before the insert, so a refused
        // upload leaves no row.
        if (!valid_filename(file.filename)) throw HttpError(400, "The file name is not valid", "validation");
        std::string conversation =
            c.req.has_file("conversationId") ? c.req.get_file_value("conversationId").content : "";
        if (conversation.size() > 100) throw HttpError(400, "conversationId is too long", "validation");
        auto now = now_seconds();
        auto id = crypto::random_id("att_");
        // valid_filename accepts an empty name, since its loop never runs, so the default is
        // filled in here.
        std::string filename = file.filename.empty() ? "document" : file.filename;
        // Reading takes about as long as forty streamed chunks, so clients see "PROCESSING" first.
        int64_t ready_at = now_millis() + int64_t{40} * ctx.options.pace_ms;
        // The row keeps the file's size, type and outcome but not its bytes, so anything to be
        // learned from the content must be worked out before this point. With a pace_ms of 25,
        // ready_at_ms lies 40 * 25 = 1000 ms ahead.
        ctx.db->exec(
            "INSERT INTO attachments (id, user_id, conversation_id, filename, mime_type, size_bytes, outcome, page_count, "
            "error_message, ready_at_ms, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, c.me().id, conversation.empty() ? DbValue(nullptr) : DbValue(conversation), filename, mime,
             static_cast<int64_t>(file.content.size()), outcome, pages, error, ready_at, iso_from_seconds(now),
             iso_from_seconds(now + kAttachmentTtl)});
        // Reading the row back through attachment_json gives the reply the same shape as the later
        // GET.
        auto row = ctx.db->one(std::string("SELECT ") + kAttachmentColumns + " FROM attachments WHERE id = ?", {id});
        auto out = attachment_json(*row, now_millis());
        // Needed when pace_ms is 0: the ready time has then already come, and attachment_json
        // would report the final outcome at once.
        out["status"] = "PROCESSING";  // the upload never waits for reading
        out["pageCount"] = nullptr;
        out["errorMessage"] = nullptr;
        c.reply(out, 201);
      },
      Body::Multipart);

  api.get(R"(/attachments/([^/]+))", Access::User, [&ctx](Call &c) {
    auto row =
        ctx.db->one(std::string("SELECT ") + kAttachmentColumns + " FROM attachments WHERE id = ? AND user_id = ?",
                    {c.param(1), c.me().id});
    if (!row) throw HttpError(404, "Attachment not found");
    c.reply(attachment_json(*row, now_millis()));
  });

  api.del(R"(/attachments/([^/]+))", Access::User, [&ctx](Call &c) {
    // A count of 0 covers both an unknown id and another user's, so the two get the same 404.
    if (ctx.db->exec("DELETE FROM attachments WHERE id = ? AND user_id = ?", {c.param(1), c.me().id}) == 0)
      throw HttpError(404, "Attachment not found");
    c.reply({{"deleted", true}});
  });
}

void register_memory_routes(Api &api) {
  auto &ctx = api.ctx();

  api.get("/memory/facts", Access::User, [&ctx](Call &c) {
    json facts = json::array();
    // add_facts gives each row a seq one above the current highest, so this lists the newest first
    // even when facts of one request share a recorded_at.
    for (const auto &r : ctx.db->query(
             "SELECT id, type, content, symbols, recorded_at FROM memory_facts WHERE user_id = ? ORDER BY seq DESC",
             {c.me().id}))
      facts.push_back(fact_json(r));
    c.reply({{"facts", facts}});
  });

  api.post("/memory/facts", Access::User, [&ctx](Call &c) {
    require_fact_list(c.body);
    // One transaction covers the whole list, so a failure part way does not leave some of the
    // facts added.
    c.reply(ctx.db->transaction([&] { return add_facts(ctx, c.me().id, c.body); }));
  });

  api.post("/memory/facts/replace", Access::User, [&ctx](Call &c) {
    require_fact_list(c.body);
    json out;
    ctx.db->transaction([&] {
      // Deleting first means the duplicate check in add_facts meets only facts from this list.
      // Sharing one transaction with the inserts keeps the old facts if adding fails. Facts that
      // appear in both sets still come back with new ids.
      ctx.db->exec("DELETE FROM memory_facts WHERE user_id = ?", {c.me().id});
      out = add_facts(ctx, c.me().id, c.body);
    });
    c.reply(out);
  });

  // Registered before the single-fact route so "bulk" is never taken for an id.
  api.del("/memory/facts/bulk", Access::User, [&ctx](Call &c) {
    auto type = text_field(c.body, "type", kMaxFactType);
    auto symbol = upper(text_field(c.body, "symbol", kMaxSymbol));
    // With both filters empty, neither test in the loop would skip a row and every fact would be
    // deleted.
    if (type.empty() && symbol.empty()) throw HttpError(400, "Give a type, a symbol or both", "validation");
    int64_t deleted = 0, attempted = 0;
    ctx.db->transaction([&] {
      // The symbols column holds JSON text, so the rows are fetched and matched here instead of in
      // SQL.
      auto rows = ctx.db->query("SELECT id, type, symbols FROM memory_facts WHERE user_id = ?", {c.me().id});
      for (const auto &r : rows) {
        // The filters combine: type "goal" with symbol "xyz" removes only goal facts whose symbols
        // include XYZ. Type is compared exactly, case included.
        if (!type.empty() && r.text(1) != type) continue;
        if (!symbol.empty()) {
          json symbols = json::parse(r.text(2), nullptr, false);
          if (!symbols.is_array() || std::find(symbols.begin(), symbols.end(), json(symbol)) == symbols.end()) continue;
        }
        // attempted counts the facts that matched, deleted the rows actually removed.
        ++attempted;
        deleted += ctx.db->exec("DELETE FROM memory_facts WHERE id = ? AND user_id = ?", {r.text(0), c.me().id});
      }
    });
    c.reply({{"deleted", deleted}, {"attempted", attempted}});
  });

  api.del(R"(/memory/facts/([^/]+))", Access::User, [&ctx](Call &c) {
    if (ctx.db->exec("DELETE FROM memory_facts WHERE id = ? AND user_id = ?", {c.param(1), c.me().id}) == 0)
      throw HttpError(404, "Fact not found");
    c.reply({{"deleted", true}});
  });

  api.del("/memory/facts", Access::User, [&ctx](Call &c) {
    // Having nothing to delete is not an error here: the reply is a count of 0, unlike the 404 of
    // the single-fact route.
    auto n = ctx.db->exec("DELETE FROM memory_facts WHERE user_id = ?", {c.me().id});
    c.reply({{"deleted", n}});
  });
}

void register_asset_routes(Api &api) {
  auto &ctx = api.ctx();

  api.get("/assets/search", Access::Public, [&ctx](Call &c) {
    auto q = lower(trim(c.query("q")));
    auto kind = lower(c.query("type"));
    int limit = c.query_count("limit", 10, 50);
    json results = json::array();
    // Stops before the scan, because an empty text is a prefix of every symbol and would match all
    // instruments.
    if (q.empty()) return c.reply({{"results", results}});

    // Exact symbol, then symbol prefix, then a name word starting with the text, then anywhere in the name.
    std::vector<std::pair<int, const Instrument *>> hits;
    // hits keeps pointers to these elements after the loop, so universe() must refer to storage
    // that outlives it, not return a temporary.
    for (const auto &inst : ctx.market->universe()) {
      if (!kind.empty() && lower(inst.type) != kind) continue;
      auto sym = lower(inst.symbol), name = lower(inst.name);
      // -1 means no match. For "gold", the symbol GOLD ranks 0, GOLDX 1, the name "Digital Gold" 2
      // and "Marigold" 3. Keywords are tried only when all of these miss, and are compared as
      // stored, so they need to be in lower case.
      int rank = -1;
      if (sym == q) rank = 0;
      else if (starts_with(sym, q)) rank = 1;
      else if (starts_with(name, q) || name.find(" " + q) != std::string::npos) rank = 2;
      else if (name.find(q) != std::string::npos) rank = 3;
      else
        for (const auto &k : inst.keywords)
          if (starts_with(k, q)) rank = 3;
      if (rank >= 0) hits.emplace_back(rank, &inst);
    }
    // Equal ranks fall back to the symbol, so the order does not depend on how the universe is
    // arranged.
    std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
      return a.first != b.first ? a.first < b.first : a.second->symbol < b.second->symbol;
    });
    // Taken once so that all quotes in a reply belong to the same moment.
    auto now = ctx.market->now();
    for (size_t i = 0; i < hits.size() && static_cast<int>(i) < limit; ++i) {
      const auto &inst = *hits[i].second;
      // This q is the quote and hides the search text of the same name. Quotes are computed only
      // for the hits returned, at most 50.
      auto q = ctx.market->quote(inst, now);
      results.push_back({{"symbol", inst.symbol},
                         {"name", inst.name},
                         {"type", lower(inst.type)},
                         {"exchange", inst.exchange},
                         {"currency", inst.currency},
                         {"price", q.price},
                         {"changePercent", q.change_pct}});
    }
    c.reply({{"results", results}});
  });
}

}  // namespace veko::dev
