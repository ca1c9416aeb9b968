#pragma once
// Thin SQLite wrapper: one connection guarded by a mutex, bound parameters only.
#include <cstdint>
#include <mutex>
#include <optional>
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

class Db {
public:
  explicit Db(const std::string &path);
  ~Db();
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;

  // Runs one statement with bound parameters; returns all rows.
  std::vector<Row> query(const std::string &sql, const std::vector<DbValue> &params = {});
  std::optional<Row> one(const std::string &sql, const std::vector<DbValue> &params = {});
  // Runs one statement; returns the number of changed rows.
  int64_t exec(const std::string &sql, const std::vector<DbValue> &params = {});

  // Runs fn inside BEGIN IMMEDIATE ... COMMIT while holding the connection lock.
  template <class Fn> auto transaction(Fn &&fn) {
    std::lock_guard lock(tx_mutex_);
    begin();
    try {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        commit();
      } else {
        auto result = fn();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

  int schema_version();

private:
  void begin();
  void commit();
  void rollback();
  void migrate();
  std::vector<Row> run(const std::string &sql, const std::vector<DbValue> &params, int64_t *changes);

  sqlite3 *db_ = nullptr;
  std::recursive_mutex mutex_;     // guards the connection
  std::recursive_mutex tx_mutex_;  // keeps a transaction's statements together
};

}  // namespace veko::dev
