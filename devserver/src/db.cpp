/*
 * Opens the SQLite file, brings its schema up to date and runs statements on one shared
 * connection. query, one and exec all go through run, which locks the connection, binds the
 * parameters and copies the result into Row values, so rows outlive their statement. There a busy
 * or locked database surfaces as DbBusy and other SQLite errors as std::runtime_error. A
 * Transaction holds the same recursive mutex from begin to end, so its own thread's statements
 * pass while those of other threads wait.
 */
#include "db.hpp"

#include <sqlite3.h>

#include <stdexcept>

#include "text.hpp"

namespace veko::dev {

// Converts whatever type the column holds: NULL gives an empty string, and a double prints with
// six decimals, so 1.5 reads as "1.500000". An index past the row throws std::out_of_range from
// at(), as in the other accessors.
std::string Row::text(size_t i) const {
  const auto &v = values_.at(i);
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
  return {};
}

// Keeps NULL apart from an empty string, which text() alone cannot do.
std::optional<std::string> Row::opt_text(size_t i) const {
  if (is_null(i)) return std::nullopt;
  return text(i);
}

int64_t Row::integer(size_t i) const {
  const auto &v = values_.at(i);
  if (auto n = std::get_if<int64_t>(&v)) return *n;
  // The cast drops the fraction toward zero: 2.9 reads as 2 and -2.9 as -2.
  if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  // Text that is no whole number reads as 0 rather than throwing out of a route.
  if (auto s = std::get_if<std::string>(&v)) return parse_int(trim(*s)).value_or(0);
  return 0;
}

double Row::real(size_t i) const {
  const auto &v = values_.at(i);
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto n = std::get_if<int64_t>(&v)) return static_cast<double>(*n);
  // NULL and text both end here; unlike integer(), this accessor does not parse text.
  return 0;
}

namespace {

// Each entry moves the schema one version forward; never edit a shipped entry, append a new one.
const char *const kMigrations[] = {
    R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT COLLATE NOCASE,
  name TEXT,
  password_hash TEXT,
  role TEXT NOT NULL,
  provider TEXT,
  first_run_pending INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX users_email ON users(email) WHERE email IS NOT NULL AND email <> '';
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  family_id TEXT NOT NULL,
  spent INTEGER NOT NULL DEFAULT 0,
  revoked INTEGER NOT NULL DEFAULT 0,
  expires_at INTEGER NOT NULL
);
CREATE INDEX refresh_tokens_family ON refresh_tokens(family_id);
CREATE TABLE access_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  family_id TEXT NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0,
  expires_at INTEGER NOT NULL
);
CREATE INDEX access_tokens_family ON access_tokens(family_id);
CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX conversations_user ON conversations(user_id, updated_at);
CREATE TABLE messages (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  role TEXT NOT NULL,
  content TEXT NOT NULL,
  extra TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX messages_conversation ON messages(conversation_id, seq);
CREATE TABLE feedback (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  message_id TEXT NOT NULL,
  rating TEXT NOT NULL,
  category TEXT,
  comment TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (user_id, message_id)
);
CREATE TABLE analytics_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  event TEXT NOT NULL,
  metadata TEXT,
  timestamp TEXT,
  received_at TEXT NOT NULL
);
CREATE TABLE analytics_instances (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  app_instance_id TEXT NOT NULL,
  platform TEXT,
  updated_at TEXT NOT NULL
);
CREATE TABLE dismissed_announcements (
  announcement_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  dismissed_at TEXT NOT NULL,
  PRIMARY KEY (announcement_id, device_id)
);
)sql",
    R"sql(
CREATE TABLE attachments (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  conversation_id TEXT,
  filename TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  outcome TEXT NOT NULL,
  page_count INTEGER,
  error_message TEXT,
  ready_at_ms INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL
);
CREATE INDEX attachments_user ON attachments(user_id);
CREATE TABLE memory_facts (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  content TEXT NOT NULL,
  symbols TEXT NOT NULL,
  recorded_at TEXT NOT NULL
);
CREATE INDEX memory_facts_user ON memory_facts(user_id);
)sql",
    // Lists ordered by time follow a sequence: several rows can share one clock reading.
    R"sql(
ALTER TABLE conversations ADD COLUMN activity INTEGER NOT NULL DEFAULT 0;
UPDATE conversations SET activity = (
  SELECT COUNT(*) FROM conversations c2
  WHERE c2.updated_at < conversations.updated_at
     OR (c2.updated_at = conversations.updated_at AND c2.rowid <= conversations.rowid));
CREATE INDEX conversations_activity ON conversations(activity);
CREATE INDEX conversations_user_activity ON conversations(user_id, activity);
ALTER TABLE memory_facts ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;
UPDATE memory_facts SET seq = rowid;
CREATE INDEX memory_facts_seq ON memory_facts(seq);
)sql",
    R"sql(
CREATE TABLE watchlists (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  is_default INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX watchlists_user ON watchlists(user_id);
CREATE TABLE watchlist_items (
  id TEXT PRIMARY KEY,
  watchlist_id TEXT NOT NULL REFERENCES watchlists(id) ON DELETE CASCADE,
  symbol TEXT NOT NULL,
  asset_type TEXT NOT NULL,
  added_at TEXT NOT NULL,
  UNIQUE (watchlist_id, symbol)
);
CREATE TABLE watchlist_folders (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  document TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql",
    // The analyst's activity log: the sources each turn read and the decisions it recorded.
    R"sql(
CREATE TABLE activity (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  source TEXT NOT NULL,
  kind TEXT NOT NULL,
  category TEXT NOT NULL,
  icon TEXT NOT NULL,
  ticker TEXT,
  verb TEXT NOT NULL,
  status TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  seen INTEGER NOT NULL DEFAULT 0,
  tool_call_id TEXT,
  detail TEXT,
  output_preview TEXT
);
CREATE INDEX activity_user_time ON activity(user_id, occurred_at, id);
)sql",
};

}  // namespace

Db::Db(const std::string &path, int busy_timeout_ms, int schema) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the error text lives in it.
    // The message is therefore copied before the close; a null handle means it could not be
    // allocated.
    std::string err = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open database " + path + ": " + err);
  }
  // Short: the connection is held while SQLite waits, so every other request waits too.
  sqlite3_busy_timeout(db_, busy_timeout_ms);
  query("PRAGMA journal_mode=WAL");
  exec("PRAGMA foreign_keys=ON");
  // With write-ahead logging, NORMAL can lose the latest commits on a power cut but does not
  // corrupt the file.
  exec("PRAGMA synchronous=NORMAL");
  migrate(schema);
}

Db::~Db() { sqlite3_close(db_); }

int Db::schema_version() { return static_cast<int>(one("PRAGMA user_version")->integer(0)); }

// Entry i of kMigrations moves the schema from version i to i + 1. A database at version 3 with
// five entries runs indexes 3 and 4 and ends at 5. A negative schema means all entries, and a
// larger number than there are is cut to the count. A database already past the target is left as
// it is, unless it is newer than the whole list.
void Db::migrate(int schema) {
  const int all = static_cast<int>(std::size(kMigrations));
  const int target = schema < 0 ? all : std::min(schema, all);
  int version = schema_version();
  if (version > all) throw std::runtime_error("database schema is newer than this server");
  for (; version < target; ++version) {
    std::lock_guard lock(mutex_);
    char *err = nullptr;
    // The version number is written in the same transaction as the tables, so a failure leaves
    // both at the previous step and the next start can try again. The script goes to sqlite3_exec
    // because run() compiles just the first statement of its text.
    std::string script = std::string("BEGIN;") + kMigrations[version] +
                         "PRAGMA user_version=" + std::to_string(version + 1) + ";COMMIT;";
    if (sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown";
      sqlite3_free(err);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw std::runtime_error("migration " + std::to_string(version + 1) + " failed: " + msg);
    }
  }
}

// Steps one statement to its end under the lock. Only the first statement in sql is compiled, and
// placeholders without a parameter read as NULL. The changes pointer may be null when the caller
// has no use for the count.
std::vector<Row> Db::run(const std::string &sql, const std::vector<DbValue> &params, int64_t *changes) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt *stmt = nullptr;
  if (int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr); rc != SQLITE_OK) {
    // Extended result codes keep the primary code in their low byte, so the mask catches the
    // variants too: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw DbBusy("database is locked");
    throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(db_));
  }
  // Finalizes the statement on the throwing paths as well. It is declared after the lock and so is
  // destroyed before the lock is released; a statement left open would also keep sqlite3_close
  // from closing the connection.
  struct Finalize {
    sqlite3_stmt *s;
    ~Finalize() { sqlite3_finalize(s); }
  } finalize{stmt};
  for (size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers its parameters from 1, the vector from 0.
    int idx = static_cast<int>(i + 1);
    const auto &p = params[i];
    if (std::holds_alternative<std::nullptr_t>(p)) sqlite3_bind_null(stmt, idx);
    else if (auto n = std::get_if<int64_t>(&p)) sqlite3_bind_int64(stmt, idx, *n);
    else if (auto d = std::get_if<double>(&p)) sqlite3_bind_double(stmt, idx, *d);
    else {
      const auto &s = std::get<std::string>(p);
      // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on the
      // lifetime of the caller's string.
      sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
  }
  std::vector<Row> rows;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw DbBusy("database is locked");
    if (rc != SQLITE_ROW) throw std::runtime_error(std::string("step failed: ") + sqlite3_errmsg(db_));
    int n = sqlite3_column_count(stmt);
    std::vector<DbValue> values;
    values.reserve(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL: values.emplace_back(nullptr); break;
        case SQLITE_INTEGER: values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(stmt, c))); break;
        case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(stmt, c)); break;
        default: {
          // Text and blobs both arrive here. The pointer is fetched before the byte count because
          // sqlite3_column_text may convert the value and change its size. Passing the count keeps
          // embedded zero bytes, and a null pointer becomes an empty string.
          auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
          values.emplace_back(std::string(t ? t : "", sqlite3_column_bytes(stmt, c)));
        }
      }
    }
    rows.emplace_back(std::move(values));
  }
  // Read while the lock is still held, so no other thread's write can slip in between. SQLite
  // reports the latest INSERT, UPDATE or DELETE here, so the number has no meaning after other
  // statements.
  if (changes) *changes = sqlite3_changes64(db_);
  return rows;
}

std::vector<Row> Db::query(const std::string &sql, const std::vector<DbValue> &params) {
  return run(sql, params, nullptr);
}

// Reads all rows and keeps the first; a query that can match many should carry its own LIMIT.
std::optional<Row> Db::one(const std::string &sql, const std::vector<DbValue> &params) {
  auto rows = run(sql, params, nullptr);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

int64_t Db::exec(const std::string &sql, const std::vector<DbValue> &params) {
  int64_t changes = 0;
  run(sql, params, &changes);
  return changes;
}

// Takes tx_mutex_ before mutex_, in member order. At depth 0 it begins a real transaction; at
// depth 1 or more it sets a savepoint. All savepoints share one name, which works because SQLite
// resolves it to the innermost. IMMEDIATE claims the write lock up front, so a competing writer
// shows up here and not halfway through the work.
Db::Transaction::Transaction(Db &db) : db_(db), tx_lock_(db.tx_mutex_), lock_(db.mutex_) {
  outer_ = db_.depth_ == 0;
  db_.exec(outer_ ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");  // when this throws, the guards release the locks
  ++db_.depth_;
  open_ = true;
}

// The statement runs before the bookkeeping: if it throws, open_ is still true and depth_
// unchanged, so the destructor can roll back and count down once.
void Db::Transaction::commit() {
  db_.exec(outer_ ? "COMMIT" : "RELEASE nested");
  --db_.depth_;
  open_ = false;
}

// Calls sqlite3_exec directly so that no exception leaves the destructor, and because the nested
// case needs two statements: ROLLBACK TO undoes the work but keeps the savepoint, which RELEASE
// then removes.
Db::Transaction::~Transaction() {
  if (!open_) return;
  // A failed COMMIT leaves the transaction open as well; end it either way.
  sqlite3_exec(db_.db_, outer_ ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr, nullptr);
  --db_.depth_;
}

// The wait bounds only the lock; the read itself may add the busy timeout. The mutex is recursive,
// so one() can lock it again, and reading sqlite_master makes SQLite touch the file.
bool Db::reachable(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (!lock.try_lock_for(wait)) return false;
  try {
    one("SELECT COUNT(*) FROM sqlite_master");
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

}  // namespace veko::dev
