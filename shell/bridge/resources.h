// Integer handles for native objects that outlive one command (open stores, HTTP requests and
// responses, updates). Shared by every component; released with "plugin:resources|close".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace veko::shell {

class Resource {
 public:
  virtual ~Resource() = default;
  // Called when the handle is closed; cancel outstanding work here.
  virtual void close() {}
};

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> r) {
    std::lock_guard lock(mu_);
    std::uint32_t id = next_++;
    items_.emplace(id, std::move(r));
    return id;
  }

  // nullptr when the id is unknown or of another type.
  template <class T>
  std::shared_ptr<T> get(std::uint32_t id) const {
    std::lock_guard lock(mu_);
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }

  // false when the id was not open.
  bool close(std::uint32_t id) {
    std::shared_ptr<Resource> r;
    {
      std::lock_guard lock(mu_);
      auto it = items_.find(id);
      if (it == items_.end()) return false;
      r = std::move(it->second);
      items_.erase(it);
    }
    r->close();
    return true;
  }

  static std::string invalid(std::uint32_t id) { return "resource id " + std::to_string(id) + " is invalid"; }

 private:
  mutable std::mutex mu_;
  std::uint32_t next_ = 1;
  std::unordered_map<std::uint32_t, std::shared_ptr<Resource>> items_;
};

}  // namespace veko::shell
