#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "config/ServerConfig.h"
#include "http/ApiRouter.h"

namespace bd::server {

// Deposits. Order states: 1 waiting for the payer, 2 cancelled, 3 paid (credited once, when it
// becomes paid). PayPal orders are paid on this server's sandbox checkout page, which takes no
// payment at all and so is switched on only for test installs; each order has a random key that
// only its checkout address carries (kept as a hash), and the pages need it. Card orders keep the
// same states.
class PaymentService {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr int kPending = 1;
  static constexpr int kCancelled = 2;
  static constexpr int kPaid = 3;
  // Random bytes of a checkout key.
  static constexpr size_t kKeyBytes = 24;

  PaymentService(const ServerConfig& config, std::function<int64_t()> clock);

  void Register(ApiRouter& router);
  // The sandbox pages: /paypal/checkout, /paypal/return, /paypal/cancel.
  void MountPages(httplib::Server& server, DbExecutor& executor);
  void Stop();

 private:
  struct Order {
    std::string id;
    int64_t userId = 0;
    std::string kind;
    int64_t amountCents = 0;
    int status = kPending;
    std::string secretHash;  // of the checkout key, or of a card order's client secret
  };
  static std::optional<Order> LoadOrder(Database& db, const std::string& id);
  static std::optional<Order> LoadOrderBySecret(Database& db, const std::string& secret);
  std::string CreateOrder(Database& db, int64_t userId, const std::string& kind, int64_t cents, int64_t now,
                          const std::string& secret);
  // Moves a pending order to paid (crediting it) or cancelled; false when it was not pending.
  bool Finish(Database& db, const Order& order, int status, int64_t now);
  Json StatusReply(Database& db, const Order& order);
  void WaitWhilePending(RequestContext& ctx, const std::function<std::optional<Order>(Database&)>& find);
  void PageOutcome(DbExecutor& executor, const httplib::Request& req, httplib::Response& res, int status);
  void NotifyOrders();

  const ServerConfig& config_;
  std::function<int64_t()> clock_;
  std::mutex waitMutex_;
  std::condition_variable ordersChanged_;
  uint64_t generation_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace bd::server
