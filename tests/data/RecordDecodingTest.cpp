// Reply records: tolerant decoding (missing, extra, wrong-typed members) and writing back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/APIConfigData.h"
#include "data/ArenaRoomItem.h"
#include "data/ConversionData.h"
#include "data/GameParam.h"
#include "data/GameScore.h"
#include "data/LoginResponce.h"
#include "data/MatchInfo.h"
#include "util/GameTool.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;

// A nested record arrives as a pointer that is set when its member is present, so this case fills
// all three levels: match, room and the room's info.
TEST(RecordDecodingTest, MatchInfoWithNestedRecords) {
  auto m = MatchInfo::FromJson(Json::parse(R"({"mine":{"status":2,"score":40,"game_id":57,"seed":-12345},
    "rival":{"status":1,"score":0,"name":"Tom","head_index":3},"matched":1767225600123,"win":-1,
    "room_params":{"id":5,"fee_currency":"money","fee_amount":2.5,"reward_amount":[3,1],"info":{"waitingTime":8}}})"));
  // The checks below dereference these pointers, so the test has to stop here if one is null.
  ASSERT_TRUE(m.mine && m.rival && m.room_params && m.room_params->info);
  EXPECT_EQ(m.mine->game_id, 57);
  EXPECT_EQ(m.mine->seed, -12345);
  EXPECT_EQ(m.rival->name, "Tom");
  // 1767225600123 does not fit in 32 bits, so the field and the decoder must both keep 64.
  EXPECT_EQ(m.matched, 1767225600123LL);
  EXPECT_EQ(m.win, -1);
  EXPECT_FLOAT_EQ(m.room_params->fee_amount, 2.5f);
  EXPECT_EQ(m.room_params->reward_amount, (std::vector<int>{3, 1}));
  EXPECT_EQ(m.room_params->info->waitingTime, 8);
  // The info object names waitingTime alone, so cannotExit shows its default inside a record that
  // was itself decoded.
  EXPECT_EQ(m.room_params->info->cannotExit, 0);
}

TEST(RecordDecodingTest, MissingMembersKeepDefaultsAndNestedRecordsStayNull) {
  // The unknown member holds an object, which must be passed over without disturbing win beside
  // it.
  auto m = MatchInfo::FromJson(Json::parse(R"({"win":1,"unknown":{"x":1}})"));
  EXPECT_EQ(m.win, 1);
  // Null is how an absent side is told from one whose values are all zero, so code that reads mine
  // or rival has to test the pointer first.
  EXPECT_EQ(m.mine, nullptr);
  EXPECT_EQ(m.rival, nullptr);
  EXPECT_EQ(m.room_params, nullptr);
  EXPECT_EQ(m.matched, 0);
}

TEST(RecordDecodingTest, WrongTypedMembersLeaveTheFieldAlone) {
  // One reply carries eight ill-typed members. None may make decoding throw or stop the members
  // after it from being read.
  auto login = LoginResponce::FromJson(Json::parse(R"({"user_id":"abc","authorization":12,"name":null,
    "head_index":2.6,"show_guide":true,"balance":"lots","country_code":99999999999,"email":["x"]})"));
  EXPECT_EQ(login.user_id, 0);
  EXPECT_EQ(login.authorization, "12");  // a number's text form
  EXPECT_EQ(login.name, "");
  // 2.6 becomes 3, where a plain cast to int would give 2.
  EXPECT_EQ(login.head_index, 3);  // rounded
  EXPECT_EQ(login.show_guide, 0);  // a boolean is no integer here
  EXPECT_EQ(login.balance, nullptr);
  // Cutting 99999999999 down to 32 bits would leave 1215752191, so the zero shows that the value
  // is refused and not wrapped.
  EXPECT_EQ(login.country_code, 0);  // out of range
  EXPECT_EQ(login.email, "");
}

TEST(RecordDecodingTest, ListsSkipElementsOfTheWrongKind) {
  // The bare 3 stands between two charge objects. Skipping it moves the object with id 2 from
  // position 1 of three to index 1 of two, so list positions need not match those in the reply.
  auto cfg = APIConfigData::FromJson(Json::parse(R"({"charge":[{"id":1,"amount":5},3,{"id":2}],
    "not_available_states":["CA",1,"NY"],"room":{"id":1}})"));
  ASSERT_EQ(cfg.charge.size(), 2u);
  EXPECT_EQ(cfg.charge[0].amount, 5);
  EXPECT_EQ(cfg.charge[1].id, 2);
  EXPECT_EQ(cfg.not_available_states, (std::vector<std::string>{"CA", "NY"}));
  // A single object where a list is expected is not taken as a list of one.
  EXPECT_TRUE(cfg.room.empty());
}

TEST(RecordDecodingTest, RecordsSentToTheServerListEveryFieldInOrder) {
  GameParam p;
  p.levelHardConfig = 2;
  // levelKnifeConfig was not assigned, yet it is written as 0. Comparing the text, not the parsed
  // value, also pins the order of the members.
  EXPECT_EQ(p.ToJson().dump(), R"({"levelHardConfig":2,"levelKnifeConfig":0})");
  GameScore s{100, 20, 30, 4};
  EXPECT_EQ(s.ToJson().dump(), R"({"knifeScore":100,"timeScore":20,"liveScore":30,"comboScore":4})");
  RoomItem room = RoomItem::FromJson(Json::parse(R"({"id":2,"title":"Bronze","fee_currency":"chips",
    "fee_amount":100,"reward_amount":[180],"player_count":2,"info":{"cannotExit":0,"waitingTime":10}})"));
  // type and reward_currency were missing from the input and come out with their defaults, while
  // the whole number 100 is written as 100.0 because the fee is a floating-point field.
  EXPECT_EQ(room.ToJson().dump(),
            R"({"id":2,"title":"Bronze","type":0,"fee_currency":"chips","fee_amount":100.0,"reward_currency":"",)"
            R"("reward_amount":[180],"player_count":2,"info":{"cannotExit":0,"waitingTime":10}})");
  // Decoding the written form again must lose nothing, including the members that were filled in
  // by default.
  EXPECT_EQ(RoomItem::FromJson(room.ToJson()).ToJson(), room.ToJson());
}

TEST(RecordDecodingTest, CodecYieldsNullForTextThatIsNoRecord) {
  EXPECT_EQ(GameTool::JsonToObject<MatchInfo>("not json"), nullptr);
  // This text is valid JSON but not an object, so it fails later than "not json" does and must
  // still end in null, not in an empty record.
  EXPECT_EQ(GameTool::JsonToObject<MatchInfo>("[1,2]"), nullptr);
  EXPECT_EQ(GameTool::JsonDataToObject<MatchInfo>(Json(3)), nullptr);
  auto m = GameTool::JsonToObject<MatchInfo>(R"({"win":1})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->win, 1);
}

TEST(RecordDecodingTest, ConversionDataKeepsNullsApart) {
  auto c = ConversionData::FromJson(Json::parse(R"({"is_first_launch":true,"af_status":"Organic","media_source":null})"));
  EXPECT_TRUE(c.is_first_launch);
  EXPECT_EQ(c.af_status, std::optional<std::string>("Organic"));
  // An explicit null leaves the optional empty, which callers can tell from an empty string.
  EXPECT_FALSE(c.media_source.has_value());
}

TEST(ArenaRoomItemTest, FromServerRoom) {
  RoomItem room = RoomItem::FromJson(Json::parse(R"({"id":5,"title":"Cash","fee_currency":"money","fee_amount":2,
    "reward_amount":[3,9],"player_count":2,"info":{"cannotExit":1,"waitingTime":12}})"));
  ArenaRoomItem item(room);
  EXPECT_EQ(item.ID, 5);
  EXPECT_EQ(item.type, CurrencyType::money);
  // The item takes the first entry of reward_amount as its reward: 3 out of {3, 9}.
  EXPECT_FLOAT_EQ(item.reward, 3.0f);
  EXPECT_EQ(item.waitingTime, 12);
  EXPECT_TRUE(item.cannotExit);
}

TEST(ArenaRoomItemTest, CurrencyMustBeExactlyMoney) {
  RoomItem room;
  room.fee_currency = "Money";
  // A reward is needed even though this test is about the currency, since the constructor throws
  // when the list is empty.
  room.reward_amount = {1};
  EXPECT_EQ(ArenaRoomItem(room).type, CurrencyType::chips);
}

TEST(ArenaRoomItemTest, RoomWithoutRewardCannotBecomeAnItem) {
  RoomItem room;
  // The braces matter: ArenaRoomItem(room) as a statement of its own would declare a new variable
  // called room and not build an item from the existing one.
  EXPECT_THROW(ArenaRoomItem{room}, std::invalid_argument);
}

}  // namespace
}  // namespace bd
