/*
 * Registers a player's payout wallet, takes cash-out requests against it and lists earlier ones.
 * The handlers check the input and the account, throw an ApiError at the first rule that fails,
 * and leave storage to PayoutStore. A wallet must be registered before Commit accepts a request,
 * and both steps need an e-mail bound to the account. Wallet addresses from requests are
 * lower-cased before they are checked, stored or compared, so a difference in case does not count
 * as another wallet.
 */
#include "payouts/PayoutService.h"

#include <algorithm>
#include <cctype>

#include "accounts/Wallet.h"
#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "payouts/PayoutStore.h"
#include "util/TextCheck.h"

namespace bd::server {
namespace {

std::string Lower(std::string text) {
  // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string WalletAddress(const RequestContext& ctx, const char* name) {
  const std::string email = Lower(ctx.Text(name, 254));
  if (!TextCheck::IsEmail(email)) throw ApiError(ApiCode::kBadParameter, "the payout wallet is not an e-mail address");
  return email;
}

void RequireBoundAccount(Database& db, int64_t userId) {
  auto q = db.Prepare("SELECT COALESCE(email, '') FROM users WHERE id = ?1");
  q->Bind(1, userId);
  // A missing user row, a NULL e-mail and an empty one are all refused alike.
  if (!q->Step() || q->Text(0).empty()) {
    throw ApiError(ApiCode::kCashNeedsEmail, "bind an e-mail to your account before you cash out");
  }
}

}  // namespace

void PayoutService::Register(ApiRouter& router) {
  router.Add("POST", "hyper/register", {true, nullptr, [this](RequestContext& c) { return RegisterWallet(c); }});
  router.Add("POST", "hyper/resend", {true, nullptr, [](RequestContext& ctx) {
               std::optional<std::string> wallet = PayoutStore::WalletOf(ctx.Db(), ctx.UserId());
               if (!wallet) throw ApiError(ApiCode::kNoPayoutWallet, "no payout wallet is registered");
               // No mail leaves this server.
               return Json{{"email", *wallet}, {"sent", 0}};
             }});
  router.Add("POST", "cash/apply/commit", {true, nullptr, [this](RequestContext& c) { return Commit(c); }});
  router.Add("GET", "cash/history", {true, nullptr, [this](RequestContext& c) { return History(c); }});
}

PayoutService::Json PayoutService::RegisterWallet(RequestContext& ctx) {
  const std::string email = WalletAddress(ctx, "email");
  RequireBoundAccount(ctx.Db(), ctx.UserId());
  // Fixed once set: a stolen login must not be able to send the player's payouts elsewhere.
  if (!PayoutStore::RegisterWallet(ctx.Db(), ctx.UserId(), email, ctx.Now())) {
    throw ApiError(ApiCode::kPayoutWalletFixed, "another payout wallet is registered; ask support to change it");
  }
  return Json{{"email", email}, {"sent", 0}};
}

PayoutService::Json PayoutService::Commit(RequestContext& ctx) {
  const int64_t requestId = ctx.Int("cash_id", 1, INT32_MAX);
  const int64_t cents = ctx.Int("amount_cents", 1, config_.payoutMaxCents);
  // Phone verification is not offered; the fields are accepted and not used.
  ctx.OptionalText("phone", 32);
  ctx.OptionalText("code", 16);
  RequireBoundAccount(ctx.Db(), ctx.UserId());
  std::optional<std::string> wallet = PayoutStore::WalletOf(ctx.Db(), ctx.UserId());
  if (!wallet) throw ApiError(ApiCode::kNoPayoutWallet, "register a payout wallet first");
  // The address is optional, and a missing or empty one means the registered wallet. It is only
  // compared: the request below is made with the stored wallet either way.
  if (ctx.Has("address") && !ctx.Params().at("address").empty() && WalletAddress(ctx, "address") != *wallet) {
    throw ApiError(ApiCode::kPayoutWalletFixed, "that is not your registered payout wallet");
  }
  // An amount equal to the fee is refused too: with a fee of 100 cents, 100 fails and 101 passes.
  if (cents <= config_.payoutFeeCents) throw ApiError(ApiCode::kBadAmount, "the amount does not cover the processing fee");

  PayoutRow row;
  switch (PayoutStore::Request(ctx.Db(), ctx.UserId(), requestId, cents, config_.payoutFeeCents, *wallet, ctx.Now(),
                               &row)) {
    case PayoutStore::RequestResult::kCreated:
    // A repeat is answered like a new request, so a client that lost the reply can send the same
    // cash_id again with the same details.
    case PayoutStore::RequestResult::kRepeated:
      break;
    case PayoutStore::RequestResult::kReused:
      throw ApiError(ApiCode::kCashRequestReused, "this cash-out request was made before with other details");
    case PayoutStore::RequestResult::kNoFunds:
      throw ApiError(ApiCode::kInsufficientBalance, "the money balance does not cover this amount");
  }
  Json j;
  j["cash"] = PayoutStore::ToJson(row);
  // Read after the request, so the reply shows the balance as the request left it.
  j["balance"] = Wallet::ToJson(Wallet::Get(ctx.Db(), ctx.UserId()));
  return j;
}

PayoutService::Json PayoutService::History(RequestContext& ctx) {
  Json list = Json::array();
  for (const PayoutRow& row : PayoutStore::ForUser(ctx.Db(), ctx.UserId(), 50)) list.push_back(PayoutStore::ToJson(row));
  Json j;
  // Having no wallet is not an error here, unlike in Commit; the field is simply empty.
  j["wallet"] = PayoutStore::WalletOf(ctx.Db(), ctx.UserId()).value_or("");
  // Converted for display only, 250 cents becoming 2.5; the checks in Commit stay in whole cents.
  j["fee"] = static_cast<double>(config_.payoutFeeCents) / 100.0;
  j["list"] = std::move(list);
  return j;
}

}  // namespace bd::server
