/*
 * Answers the client's setup calls and stores what it reports about the user. The version check
 * and the configuration are computed from the shared ServerConfig on each request, the attribution
 * and identity routes write to the user's rows, and the phone route refuses. Values are read from
 * the request before any statement runs, so a rejected one leaves the database as it was.
 */
#include "support/SupportService.h"

#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "util/TextCheck.h"

namespace bd::server {

using Json = ApiRouter::Json;

// Charge items are copied field by field, so a new config field stays out of the answer until it
// is added here; rooms choose their own fields in ToClientJson. The explicit arrays keep empty
// lists as [] instead of null.
Json SupportService::Configs() const {
  Json data;
  Json charge = Json::array();
  for (const ChargeItemConfig& c : config_.charge) charge.push_back({{"id", c.id}, {"type", c.type}, {"amount", c.amount}});
  data["charge"] = std::move(charge);
  data["not_available_states"] = config_.notAvailableStates;
  Json rooms = Json::array();
  for (const RoomConfig& r : config_.rooms) rooms.push_back(r.ToClientJson());
  data["room"] = std::move(rooms);
  return data;
}

// Some handlers capture this, and config_ is itself a reference, so both the service and its
// configuration must outlive the router.
void SupportService::Register(ApiRouter& router) {
  router.Add("GET", "upgrade/check", {false, nullptr, [this](RequestContext& ctx) {
               const int64_t version = ctx.Int("version", 0, 1000000);
               Json j;
               // The minimum is tested first, since a version below it is normally below the
               // latest too. With a minimum of 10 and a latest of 12, version 9 gives 2, version
               // 11 gives 3 and version 12 gives 0.
               j["upgrade"] = version < config_.minVersion ? 2 : (version < config_.latestVersion ? 3 : 0);
               j["url"] = config_.upgradeUrl;
               j["version"] = std::to_string(config_.latestVersion);
               return j;
             }});
  router.Add("GET", "configs", {true, nullptr, [this](RequestContext&) { return Configs(); }});
  router.Add("POST", "support/idfa_appsflyer_id", {true, nullptr, [](RequestContext& ctx) {
               const std::string idfa = ctx.OptionalText("idfa", 128);
               const std::string af = ctx.OptionalText("appsflyer_id", 128);
               auto q = ctx.Db().Prepare("UPDATE users SET idfa = ?2, appsflyer_id = ?3 WHERE id = ?1");
               q->Bind(1, ctx.UserId()).Bind(2, idfa).Bind(3, af).Run();
               return Json::object();
             }});
  router.Add("POST", "support/set_user_organic", {true, nullptr, [](RequestContext& ctx) {
               const int64_t organic = ctx.Int("is_organic", 0, 1);
               const std::string source = ctx.OptionalText("organic_media_source", 256);
               auto q = ctx.Db().Prepare("UPDATE users SET is_organic = ?2, organic_media_source = ?3 WHERE id = ?1");
               q->Bind(1, ctx.UserId()).Bind(2, organic).Bind(3, source).Run();
               return Json::object();
             }});
  router.Add("POST", "hyper/commit/info", {true, nullptr, [](RequestContext& ctx) {
               // Each name serves as both request parameter and key in the stored JSON, so
               // renaming one also changes what is saved.
               static const char* fields[] = {"country",     "province",   "city",      "address_line1", "address_line2",
                                              "postal_code", "first_name", "last_name", "birthday"};
               Json info;
               for (const char* f : fields) {
                 const std::string value = ctx.OptionalText(f, 256);
                 if (TextCheck::HasControlCharacters(value)) throw ApiError(ApiCode::kBadParameter, std::string("bad ") + f);
                 info[f] = value;
               }
               // Keeps one row per user, which relies on user_id being unique in profiles. A later
               // commit replaces the whole JSON and its time; fields are not merged with the
               // earlier ones.
               auto q = ctx.Db().Prepare(
                   "INSERT INTO profiles(user_id, info, updated_at) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(user_id) DO UPDATE SET info = ?2, updated_at = ?3");
               q->Bind(1, ctx.UserId()).Bind(2, info.dump()).Bind(3, ctx.Now()).Run();
               return Json{{"status", 1}};
             }});
  // Payouts go to a wallet e-mail (payouts/); phone verification is not offered.
  router.Add("POST", "cash/bind_phone/start", {true, nullptr, [](RequestContext&) -> Json {
               // With no return statement the lambda would deduce void, hence its explicit Json
               // return type.
               throw ApiError(ApiCode::kNotAvailable, "phone verification is not offered by this server");
             }});
}

}  // namespace bd::server
