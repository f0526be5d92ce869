#pragma once
#include <cstdint>
#include <string>

#include "db/Database.h"

namespace bd::server {

// Failed operator log-ins per peer address: after `attempts` failures within `windowSeconds` the
// peer is refused without a password check until the oldest failure leaves the window. The
// failures live in the database, so instances sharing one count them together. Each call is
// meant to run inside one request job (one transaction).
class LoginLimiter {
 public:
  LoginLimiter(int attempts, int64_t windowSeconds) : attempts_(attempts), window_(windowSeconds) {}
  // Counts an attempt as failed before its password is checked, in the same transaction as the
  // count it is checked against: attempts sent at once (to one instance or several) cannot all
  // pass before the first failure is written. False, and nothing written, when the peer is over
  // its limit. Also deletes every peer's failures that left the window.
  bool Take(Database& db, const std::string& peer, int64_t now) const;
  // The password was right: the peer's failures (its taken attempt too) are forgotten.
  void Succeeded(Database& db, const std::string& peer) const;

 private:
  const int attempts_;
  const int64_t window_;
};

}  // namespace bd::server
