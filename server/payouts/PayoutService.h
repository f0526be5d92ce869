#pragma once
#include "config/ServerConfig.h"
#include "http/ApiRouter.h"

namespace bd::server {

// The player's side of cash-out: the payout wallet (an e-mail address, registered once), the
// cash apply commit (money balance into a pending payout, once per request id) and the cash
// history. Only accounts bound to an e-mail may do either; the operator decides in the console.
class PayoutService {
 public:
  using Json = nlohmann::ordered_json;
  explicit PayoutService(const ServerConfig& config) : config_(config) {}
  void Register(ApiRouter& router);

 private:
  Json RegisterWallet(RequestContext& ctx);
  Json Commit(RequestContext& ctx);
  Json History(RequestContext& ctx);

  const ServerConfig& config_;
};

}  // namespace bd::server
