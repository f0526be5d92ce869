/*
 * Limits operator log-ins per peer with a sliding window of database rows: Take records an attempt
 * up front, and Succeeded erases the peer's rows.
 */
#include "admin/LoginLimiter.h"

namespace bd::server {

bool LoginLimiter::Take(Database& db, const std::string& peer, int64_t now) const {
  // With a window of 900 and now = 1000, a row at 100 is pruned and one at 101 still counts.
  const int64_t oldest = now - window_;
  {
    auto prune = db.Prepare("DELETE FROM operator_login_failures WHERE at <= ?1");
    prune->Bind(1, oldest).Run();
  }
  {
    auto count = db.Prepare("SELECT COUNT(*) FROM operator_login_failures WHERE peer = ?1 AND at > ?2");
    count->Bind(1, peer).Bind(2, oldest);
    if (count->Step() && count->Int(0) >= attempts_) return false;
  }
  auto q = db.Prepare("INSERT INTO operator_login_failures(peer, at) VALUES(?1, ?2)");
  q->Bind(1, peer).Bind(2, now).Run();
  return true;
}

void LoginLimiter::Succeeded(Database& db, const std::string& peer) const {
  auto q = db.Prepare("DELETE FROM operator_login_failures WHERE peer = ?1");
  q->Bind(1, peer).Run();
}

}  // namespace bd::server
