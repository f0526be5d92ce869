/*
 * Creates deposit orders, completes or cancels PayPal ones through the sandbox pages, and reports
 * their state to the client. The creating routes insert a pending row, and PageOutcome moves it on
 * through Finish. The status routes first wait in WaitWhilePending and then load the order again
 * for the reply. A generation counter links the two sides: NotifyOrders raises it after a change,
 * and the waiting requests wake to look again.
 */
#include "payments/PaymentService.h"

#include <algorithm>
#include <chrono>

#include "accounts/Wallet.h"
#include "db/DatabaseError.h"
#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "payments/CheckoutPage.h"
#include "support/MessageService.h"
#include "util/Crypto.h"
#include "util/ServerLog.h"
#include "util/TextCheck.h"

namespace bd::server {

PaymentService::PaymentService(const ServerConfig& config, std::function<int64_t()> clock)
    : config_(config), clock_(std::move(clock)) {}

void PaymentService::Stop() {
  // Set before the notification, so that a woken waiter finds the flag and leaves its loop instead
  // of sleeping on to its deadline.
  stopping_ = true;
  NotifyOrders();
}

void PaymentService::NotifyOrders() {
  {
    // Waiters test their condition under this mutex. Raising the counter under it as well means a
    // change cannot slip in between a waiter's test and its sleep.
    std::lock_guard<std::mutex> lock(waitMutex_);
    ++generation_;
  }
  ordersChanged_.notify_all();
}

std::optional<PaymentService::Order> PaymentService::LoadOrder(Database& db, const std::string& id) {
  // The columns follow the field order of Order, which the aggregate initialisation below relies
  // on. A NULL hash loads as an empty string.
  auto q = db.Prepare("SELECT id, user_id, kind, amount_cents, status, COALESCE(secret_hash, '') FROM orders WHERE id = ?1");
  q->Bind(1, id);
  if (!q->Step()) return std::nullopt;
  return Order{q->Text(0), q->Int(1), q->Text(2), q->Int(3), static_cast<int>(q->Int(4)), q->Text(5)};
}

std::optional<PaymentService::Order> PaymentService::LoadOrderBySecret(Database& db, const std::string& secret) {
  auto q = db.Prepare("SELECT id FROM orders WHERE secret_hash = ?1");
  // The table holds only the hash, so the secret is hashed first and the row is found by that.
  q->Bind(1, Crypto::Sha256Hex(secret));
  if (!q->Step()) return std::nullopt;
  return LoadOrder(db, q->Text(0));
}

std::string PaymentService::CreateOrder(Database& db, int64_t userId, const std::string& kind, int64_t cents,
                                        int64_t now, const std::string& secret) {
  // Gives 32 hex digits, the form the status route and the pages check for before they look an
  // order up.
  const std::string id = Crypto::RandomHex(16);
  auto q = db.Prepare(
      "INSERT INTO orders(id, user_id, kind, amount_cents, status, secret_hash, created_at, updated_at) "
      "VALUES(?1, ?2, ?3, ?4, 1, ?5, ?6, ?6)");
  q->Bind(1, id).Bind(2, userId).Bind(3, kind).Bind(4, cents);
  // An order without a secret gets NULL, which the equality lookup in LoadOrderBySecret does not
  // match.
  if (secret.empty()) q->BindNull(5); else q->Bind(5, Crypto::Sha256Hex(secret));
  q->Bind(6, now).Run();
  return id;
}

bool PaymentService::Finish(Database& db, const Order& order, int status, int64_t now) {
  // The status condition makes this the deciding step: when two requests try to finish one order,
  // the second changes no row and returns before the credit. The caller runs this in a
  // transaction, so that the new status, the credit and the message are stored together.
  auto q = db.Prepare("UPDATE orders SET status = ?2, updated_at = ?3 WHERE id = ?1 AND status = 1");
  q->Bind(1, order.id).Bind(2, status).Bind(3, now).Run();
  if (db.Changes() != 1) return false;
  if (status == kPaid) {
    Wallet::Credit(db, order.userId, 0, order.amountCents, "deposit", "order:" + order.id, now);
    char text[96];
    std::snprintf(text, sizeof text, "$%lld.%02lld was added to your wallet.",
                  static_cast<long long>(order.amountCents / 100), static_cast<long long>(order.amountCents % 100));
    MessageService::Post(db, order.userId, "Deposit received", text, now);
  }
  return true;
}

PaymentService::Json PaymentService::StatusReply(Database& db, const Order& order) {
  Json j;
  j["status"] = order.status;
  // Card orders report an empty id, since the client asks for them by their secret.
  j["order_id"] = order.kind == "paypal" ? order.id : std::string();
  if (order.status == kPaid) j["balance"] = Wallet::ToJson(Wallet::Get(db, order.userId));
  return j;
}

void PaymentService::WaitWhilePending(RequestContext& ctx,
                                      const std::function<std::optional<Order>(Database&)>& find) {
  // The web view asks for the status as soon as it sees the return address, which can be before
  // the return page itself has reached the server: give a pending order a moment to finish.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(config_.paymentStatusWaitSeconds);
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    uint64_t generation = 0;
    {
      // The counter is read before the order. A change that comes after the order was read then
      // differs from this value and ends the wait at once; read the other way round, it could be
      // slept through.
      std::lock_guard<std::mutex> lock(waitMutex_);
      generation = generation_;
    }
    {
      // The reader lives only in this block, so it is not held while the thread sleeps.
      Database::Reader reader = ctx.Db().Read();
      std::optional<Order> order = find(*reader);
      // A missing order or another user's is not waited for; the route's handler then answers with
      // the error.
      if (!order || order->userId != ctx.UserId() || order->status != kPending) return;
    }
    auto until = deadline;
    // On a shared database another instance can finish the order without raising this process's
    // counter, so the sleep is cut short and the order is read again after each poll interval.
    if (ctx.Db().Shared()) until = std::min(until, std::chrono::steady_clock::now() + Database::kSharedPollInterval);
    std::unique_lock<std::mutex> lock(waitMutex_);
    ordersChanged_.wait_until(lock, until, [&] { return stopping_ || generation_ != generation; });
  }
}

void PaymentService::Register(ApiRouter& router) {
  router.Add("GET", "paypal/start", {true, nullptr, [this](RequestContext& ctx) {
               const int64_t amount = ctx.Int("amount", 1, 1000000);
               if (ctx.Has("debug")) ctx.Int("debug", 0, 1000);
               if (ctx.Has("account_id")) ctx.Int("account_id", 0, INT64_C(1000000000));
               if (!config_.sandboxCheckout) throw ApiError(ApiCode::kNotAvailable, "PayPal deposits are switched off");
               // Only amounts that match a configured charge are accepted. They are in whole
               // dollars, while orders count cents: 5 becomes 500.
               if (config_.FindChargeByAmount(static_cast<int>(amount)) == nullptr) {
                 throw ApiError(ApiCode::kBadAmount, "no deposit of that amount is offered");
               }
               // Only the address handed to the payer carries the order's key, and only its hash is
               // kept: knowing an order id is not enough to pay, cancel or even see an order.
               const std::string key = Crypto::RandomHex(kKeyBytes);
               const std::string id = CreateOrder(ctx.Db(), ctx.UserId(), "paypal", amount * 100, ctx.Now(), key);
               Json j;
               j["order_id"] = id;
               j["url"] = ctx.BaseUrl() + "/paypal/checkout?order_id=" + id + "&key=" + key;
               return j;
             }});
  auto paypalOrder = [](const RequestContext& ctx) {
    const std::string id = ctx.Text("order_id", 64);
    if (!TextCheck::IsLowerHex(id, 32)) throw ApiError(ApiCode::kUnknownOrder, "no such order");
    return id;
  };
  router.Add("GET", "paypal/status",
             {true,
              [this, paypalOrder](RequestContext& ctx) {
                const std::string id = paypalOrder(ctx);
                WaitWhilePending(ctx, [&](Database& db) { return LoadOrder(db, id); });
              },
              [this, paypalOrder](RequestContext& ctx) {
                std::optional<Order> order = LoadOrder(ctx.Db(), paypalOrder(ctx));
                // A missing order, another user's and one of the wrong kind get the same error, so
                // the reply does not reveal that the order exists.
                if (!order || order->userId != ctx.UserId() || order->kind != "paypal") {
                  throw ApiError(ApiCode::kUnknownOrder, "no such order");
                }
                return StatusReply(ctx.Db(), *order);
              }});
  // The reply is the client secret: not stored.
  router.Add("POST", "stripe/charge", {true, nullptr, [this](RequestContext& ctx) {
               const ChargeItemConfig* item = config_.FindChargeById(static_cast<int>(ctx.Int("charge_id", 0, 1000000)));
               if (item == nullptr) throw ApiError(ApiCode::kBadAmount, "no such deposit item");
               const std::string secret = "cs_" + Crypto::RandomHex(24);
               CreateOrder(ctx.Db(), ctx.UserId(), "card", static_cast<int64_t>(item->amount) * 100, ctx.Now(), secret);
               // The reply's data is the client secret itself, as the client expects.
               return Json(secret);
             }, true});
  router.Add("GET", "stripe/charge", {true,
              [this](RequestContext& ctx) {
                const std::string secret = ctx.Text("client_secret", 128);
                WaitWhilePending(ctx, [&](Database& db) { return LoadOrderBySecret(db, secret); });
              },
              [this](RequestContext& ctx) {
                std::optional<Order> order = LoadOrderBySecret(ctx.Db(), ctx.Text("client_secret", 128));
                if (!order || order->userId != ctx.UserId() || order->kind != "card") {
                  throw ApiError(ApiCode::kUnknownOrder, "no such order");
                }
                return StatusReply(ctx.Db(), *order);
              }});
}

// A `status` of 0 only shows the order; kPaid and kCancelled first try to finish it. The page
// follows the status found afterwards, so reloading the return page of a paid order shows the
// completion again without a second credit, and cancelling a paid order still shows it as paid.
void PaymentService::PageOutcome(DbExecutor& executor, const httplib::Request& req, httplib::Response& res, int status) {
  const std::string id = req.has_param("order_id") ? req.get_param_value("order_id") : std::string();
  const std::string key = req.has_param("key") ? req.get_param_value("key") : std::string();
  auto unknown = [&res] {
    res.status = 404;
    res.set_content(CheckoutPage::Outcome("Unknown order", "This payment link is not valid."), "text/html; charset=utf-8");
  };
  // Both forms are checked before the database is touched. Each key byte takes two hex digits, so
  // a key of 24 bytes has 48.
  if (!TextCheck::IsLowerHex(id, 32) || !TextCheck::IsLowerHex(key, 2 * kKeyBytes)) return unknown();
  // An order is only ever seen or changed with its key, and only a waiting one changes (Finish).
  auto withKey = [&key](std::optional<Order> order) -> std::optional<Order> {
    // Hashes are compared in constant time, so the duration does not tell how much of them
    // matched. A wrong key ends in the same 404 page as an unknown id.
    if (!order || order->kind != "paypal" || !Crypto::ConstantTimeEquals(order->secretHash, Crypto::Sha256Hex(key))) {
      return std::nullopt;
    }
    return order;
  };
  std::optional<Order> order;
  bool changed = false;
  try {
    // Through the request jobs' executor: on a shared database a conflict with another instance
    // is run again there, the same bounded way.
    executor.Run([&](DbExecutor::Tx& tx) -> std::string {
      Database& db = tx.Db();
      order = withKey(LoadOrder(db, id));
      // The executor may run this body again after a conflict, so the results of an abandoned
      // attempt must not carry over into the next.
      changed = false;
      if (order && status != 0) {
        changed = Finish(db, *order, status, clock_());
        // Loaded again so that the page sees the stored status, also when Finish changed nothing.
        // The key was already checked for this id.
        order = LoadOrder(db, id);
      }
      return {};
    });
  } catch (const DatabaseError& e) {
    ServerLog::Error(std::string("payment page storage failure: ") + e.what());
    if (e.GetKind() == DatabaseError::Kind::kBusy || e.GetKind() == DatabaseError::Kind::kConflict) {
      res.status = 503;
      res.set_header("Retry-After", "1");
      res.set_content(CheckoutPage::Outcome("Try again", "The server is busy; nothing was recorded. Reload this page."),
                      "text/html; charset=utf-8");
      return;
    }
    res.status = 500;
    res.set_content(CheckoutPage::Outcome("Try again", "The payment could not be recorded."), "text/html; charset=utf-8");
    return;
  }
  // Waiters are woken only once Run has returned, so that they read the finished order and not the
  // state before the transaction.
  if (changed) NotifyOrders();
  if (!order) return unknown();
  std::string html;
  if (status == 0 && order->status == kPending) {
    html = CheckoutPage::Checkout(order->id, key, order->amountCents);
  } else if (order->status == kPaid) {
    html = CheckoutPage::Outcome("Payment complete", "Your test deposit has been credited. You can return to the game.");
  } else if (order->status == kCancelled) {
    html = CheckoutPage::Outcome("Payment cancelled", "Nothing was charged. You can return to the game.");
  } else {
    html = CheckoutPage::Outcome("Payment pending", "This order is still waiting for payment.");
  }
  res.set_content(html, "text/html; charset=utf-8");
}

// The handlers keep `this` and `executor` by reference, so both must outlive the server's use of
// them.
void PaymentService::MountPages(httplib::Server& server, DbExecutor& executor) {
  server.Get("/paypal/checkout", [this, &executor](const httplib::Request& req, httplib::Response& res) {
    PageOutcome(executor, req, res, 0);
  });
  server.Get("/paypal/return", [this, &executor](const httplib::Request& req, httplib::Response& res) {
    // With the sandbox switched off the return page only shows the order and credits nothing.
    PageOutcome(executor, req, res, config_.sandboxCheckout ? kPaid : 0);
  });
  server.Get("/paypal/cancel", [this, &executor](const httplib::Request& req, httplib::Response& res) {
    PageOutcome(executor, req, res, kCancelled);
  });
}

}  // namespace bd::server
