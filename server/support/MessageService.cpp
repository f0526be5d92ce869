/*
 * Stores messages for a player and gives the client two routes over them, one to list and one to
 * mark as read. Post inserts rows, and both routes filter by the user id of the request, so
 * players reach just their own messages.
 */
#include "support/MessageService.h"

#include "http/ApiCode.h"
#include "http/ApiError.h"

namespace bd::server {

void MessageService::Post(Database& db, int64_t userId, const std::string& title, const std::string& content,
                          int64_t now) {
  // The read column is left out, so a new row takes that column's default.
  auto q = db.Prepare("INSERT INTO messages(user_id, title, content, created_at) VALUES(?1, ?2, ?3, ?4)");
  q->Bind(1, userId).Bind(2, title).Bind(3, content).Bind(4, now).Run();
}

void MessageService::Register(ApiRouter& router) {
  router.Add("GET", "message/list", {true, nullptr, [](RequestContext& ctx) {
               // Starting from an array makes an empty inbox answer [] instead of null.
               ApiRouter::Json list = ApiRouter::Json::array();
               auto q = ctx.Db().Prepare(
                   "SELECT id, title, content, created_at, read FROM messages WHERE user_id = ?1 "
                   "ORDER BY id DESC LIMIT 50");
               q->Bind(1, ctx.UserId());
               while (q->Step()) {
                 ApiRouter::Json m;
                 m["id"] = q->Int(0);
                 m["title"] = q->Text(1);
                 m["content"] = q->Text(2);
                 m["time"] = q->Int(3);
                 m["read"] = q->Int(4);
                 list.push_back(std::move(m));
               }
               return list;
             }});
  router.Add("POST", "message/mark", {true, nullptr, [](RequestContext& ctx) {
               const int64_t id = ctx.Int("message_id", 1, INT64_C(999999999999));
               // The user id in the condition makes another player's message look the same as a
               // missing one: no row changes and the same error follows. Marking a message twice
               // succeeds, as the row still matches.
               auto q = ctx.Db().Prepare("UPDATE messages SET read = 1 WHERE id = ?1 AND user_id = ?2");
               q->Bind(1, id).Bind(2, ctx.UserId()).Run();
               if (ctx.Db().Changes() != 1) throw ApiError(ApiCode::kUnknownMessage, "no such message");
               return ApiRouter::Json{{"id", id}, {"read", 1}};
             }});
}

}  // namespace bd::server
