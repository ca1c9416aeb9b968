#pragma once
// Thin SQLite wrapper: one connection guarded by a mutex, bound parameters only.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace veko::dev {

using DbValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

class Row {
 public:
  explicit Row(std::vector<DbValue> values) : values_(std::move(values)) {}
  std::string text(size_t i) const;
  std::optional<std::string> opt_text(size_t i) const;
  int64_t integer(size_t i) const;
  double real(size_t i) const;
  bool is_null(size_t i) const { return std::holds_alternative<std::nullptr_t>(values_.at(i)); }

 private:
  std::vector<DbValue> values_;
};

// The database is locked by another writer for longer than the busy timeout; answered as 503.
class DbBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Db {
 public:
  // `schema` stops the migrations at that version (tests build older databases with it); -1 runs them all.
  explicit Db(const std::string &path, int busy_timeout_ms = 2000, int schema = -1);
  ~Db();
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;

  // Runs one statement with bound parameters; returns all rows.
  std::vector<Row> query(const std::string &sql, const std::vector<DbValue> &params = {});
  std::optional<Row> one(const std::string &sql, const std::vector<DbValue> &params = {});
  // Runs one statement; returns the number of changed rows.
  int64_t exec(const std::string &sql, const std::vector<DbValue> &params = {});

  // Holds the connection from BEGIN IMMEDIATE to COMMIT; rolls back and lets go on every other path,
  // including a BEGIN that fails. Inside another transaction on the same thread it is a savepoint.
  class Transaction {
   public:
    explicit Transaction(Db &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

   private:
    Db &db_;
    std::unique_lock<std::recursive_timed_mutex> tx_lock_, lock_;
    bool open_ = false;
    bool outer_ = false;
  };

  // Runs fn inside one transaction.
  template <class Fn>
  auto transaction(Fn &&fn) {
    Transaction tx(*this);
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      tx.commit();
    } else {
      auto result = fn();
      tx.commit();
      return result;
    }
  }

  int schema_version();
  // True when the database answers a read within `wait` (the connection may be held by a long write).
  bool reachable(std::chrono::milliseconds wait);

 private:
  void migrate(int target);
  std::vector<Row> run(const std::string &sql, const std::vector<DbValue> &params, int64_t *changes);

  sqlite3 *db_ = nullptr;
  std::recursive_timed_mutex mutex_;     // guards the connection
  std::recursive_timed_mutex tx_mutex_;  // keeps a transaction's statements together
  int depth_ = 0;                        // open transactions of the thread holding tx_mutex_
};

}  // namespace veko::dev
