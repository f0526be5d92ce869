#pragma once
#include <stdexcept>
#include <string>

namespace bd::server {

// A failure of the storage layer; requests that meet one answer with an internal error, unless
// it is one of the kinds below that say what the caller can do about it.
class DatabaseError : public std::runtime_error {
 public:
  enum class Kind {
    kFailure,
    // Another transaction got in the way (a serialization failure or a deadlock): running the
    // same work again may succeed.
    kConflict,
    // Conflicts went on past the retries: the client is told to try again.
    kBusy,
    // The connection to the database server went away; it is opened again for the next request.
    kConnectionLost,
  };
  explicit DatabaseError(const std::string& what, Kind kind = Kind::kFailure)
      : std::runtime_error(what), kind_(kind) {}
  Kind GetKind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace bd::server
