#pragma once
#include <stdexcept>
#include <string>

namespace bd::server {

// A failure of the storage layer; requests that meet one answer with an internal error.
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace bd::server
