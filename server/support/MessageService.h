#pragma once
#include <cstdint>
#include <string>

#include "http/ApiRouter.h"

namespace bd::server {

// The player's inbox: welcome text, deposit receipts; listed and marked read by the client.
class MessageService {
 public:
  void Register(ApiRouter& router);
  // Caller holds the lock inside a transaction.
  static void Post(Database& db, int64_t userId, const std::string& title, const std::string& content, int64_t now);
};

}  // namespace bd::server
