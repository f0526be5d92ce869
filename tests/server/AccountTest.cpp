// Guests, e-mail accounts, the login bonus and profile changes.
#include <algorithm>
#include <chrono>

#include "ServerFixture.h"
#include "db/Database.h"

namespace bd::server::test {
namespace {

// Starts a server before each test and sends requests through Call, which gives every one its own
// timestamp shift.
class Accounts : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(StartServer());
  }
  RawReply Call(ApiTestClient& c, const std::string& method, const std::string& path, const Params& p = {},
                bool auth = true) {
    // Shifts run -1, -2, -3 across all clients of a test, so two otherwise equal requests sent
    // within one second still differ. Tests that call LoginAsGuest directly set a shift by hand,
    // such as -100 or -500, well away from the values the counter reaches.
    c.timestampShift = -(++calls_);
    return c.Call(method, path, p, auth);
  }
  int calls_ = 0;
};

TEST_F(Accounts, NewGuestGetsTheGrantAndTheSameDeviceGetsTheSameAccount) {
  ApiTestClient a = Client("dev-guest");
  const nlohmann::json first = a.LoginAsGuest();
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["balance"]["chips"], 1000);  // affords room 2 (fee 100)
  EXPECT_EQ(first["show_guide"], 1);
  EXPECT_EQ(first["login_reward_claimed"], 0);
  EXPECT_EQ(first["authorization"].get<std::string>().size(), 64u);
  // Makes the second log-in differ from the first even if both fall in the same second.
  a.timestampShift = -5;
  const nlohmann::json second = a.LoginAsGuest();
  EXPECT_EQ(second["user_id"], first["user_id"]);
  // The account stays the same, but each guest log-in hands out a new token.
  EXPECT_NE(second["authorization"], first["authorization"]);
  ApiTestClient b = Client("dev-guest-2");
  EXPECT_NE(b.LoginAsGuest()["user_id"], first["user_id"]);
}

TEST_F(Accounts, ReportedLocalBalancesAreRecordedNeverCredited) {
  ApiTestClient a = Client("dev-upgrade");
  RawReply r = a.GuestLogin({{"upgrade_info", R"({"money":2.5,"chips":300.0})"}});
  ASSERT_EQ(r.Code(), 0) << r.body;
  EXPECT_EQ(r.Data()["balance"]["chips"], 1000);
  EXPECT_DOUBLE_EQ(r.Data()["balance"]["money"].get<double>(), 0.0);
  // The replies show only balances, so the stored report is read through a separate connection to
  // the same database.
  Database db;
  std::string error;
  ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
  auto lock = db.Lock();
  auto q = db.Prepare("SELECT report FROM upgrade_reports WHERE user_id = ?1");
  q->Bind(1, r.Data()["user_id"].get<int64_t>());
  ASSERT_TRUE(q->Step());
  // The report is kept as the exact text sent: 300.0 has not become 300, as it could after parsing
  // and writing it again.
  EXPECT_EQ(q->Text(0), R"({"money":2.5,"chips":300.0})");
}

TEST_F(Accounts, EmailBindingAndLogin) {
  // Requests carry the MD5 digest in the password field, not the password itself.
  const std::string digest = Md5Hex("hunter2");
  ApiTestClient a = Client("dev-mail");
  const nlohmann::json guest = a.LoginAsGuest();
  RawReply bind = Call(a, "POST", "user/bind_email", {{"email", "Ann@Example.com"}, {"password", digest}});
  ASSERT_EQ(bind.Code(), 0) << bind.body;
  EXPECT_EQ(bind.Data()["email"], "ann@example.com");

  ApiTestClient phone = Client("dev-other-phone");
  // Sent without authorization because this device has no token yet; the e-mail and digest alone
  // must find the account.
  RawReply login = Call(phone, "POST", "user/login", {{"email", "ann@example.com"}, {"password", digest}}, false);
  ASSERT_EQ(login.Code(), 0) << login.body;
  EXPECT_EQ(login.Data()["user_id"], guest["user_id"]);
  EXPECT_EQ(Call(phone, "POST", "user/login", {{"email", "ann@example.com"}, {"password", Md5Hex("wrong")}}, false).Code(),
            1201);
  // An unknown address gets the same 1201 as a wrong password, so the reply does not tell which of
  // the two was at fault.
  EXPECT_EQ(Call(phone, "POST", "user/login", {{"email", "nobody@example.com"}, {"password", digest}}, false).Code(), 1201);

  ApiTestClient b = Client("dev-mail-b");
  b.LoginAsGuest();
  // Two different refusals: 1202 when the address already belongs to another account, and 1203
  // when the account already has an address, even if the new one is free.
  EXPECT_EQ(Call(b, "POST", "user/bind_email", {{"email", "ann@example.com"}, {"password", digest}}).Code(), 1202);
  EXPECT_EQ(Call(a, "POST", "user/bind_email", {{"email", "other@example.com"}, {"password", digest}}).Code(), 1203);

  // The bound account is no longer opened by the bare device id.
  a.timestampShift = -100;
  EXPECT_NE(a.LoginAsGuest()["user_id"], guest["user_id"]);

  // Automatic login with the stored token and e-mail.
  phone.token = login.Data()["authorization"];
  RawReply autoLogin = Call(phone, "POST", "user/auto_login", {{"email", "ann@example.com"}, {"password", digest}});
  EXPECT_EQ(autoLogin.Code(), 0) << autoLogin.body;
  EXPECT_EQ(autoLogin.Data()["user_id"], guest["user_id"]);
  // The token is still valid here, but the e-mail is not the one of its account, so the pair is
  // refused.
  EXPECT_EQ(Call(phone, "POST", "user/auto_login", {{"email", "eve@example.com"}, {"password", digest}}).Code(), 1100);
}

TEST_F(Accounts, LoginBonusOncePerDay) {
  ApiTestClient a = Client("dev-bonus");
  a.LoginAsGuest();
  RawReply first = Call(a, "POST", "knife/login_reward");
  ASSERT_EQ(first.Code(), 0) << first.body;
  // The 1000 chips of the new guest plus a bonus of 200.
  EXPECT_EQ(first.Data()["chips"], 1200);
  EXPECT_EQ(Call(a, "POST", "knife/login_reward").Code(), 1301);
  a.timestampShift = -999;
  // The log-in reply has to carry the claim, since a client learns from it whether the bonus is
  // still open.
  EXPECT_EQ(a.LoginAsGuest()["login_reward_claimed"], 1);
  // 86400 seconds is one full day, so the next claim falls on a new date whatever the time of day
  // at the start. The balance then goes from 1200 to 1400, which also shows that the refused claim
  // paid nothing.
  Advance(86400);
  EXPECT_EQ(Call(a, "POST", "knife/login_reward").Data()["chips"], 1400);
}

TEST_F(Accounts, HeadNameGuideAndMessages) {
  ApiTestClient a = Client("dev-profile");
  a.LoginAsGuest();
  EXPECT_EQ(Call(a, "POST", "user/head", {{"index", "3"}}).Code(), 0);
  // Outer spaces are trimmed and the non-ASCII letter survives. A line break inside the name is
  // refused with 1003, and the record read below still holds the earlier name.
  EXPECT_EQ(Call(a, "POST", "user/name", {{"name", "  Zoë  "}}).Data()["name"], "Zoë");
  EXPECT_EQ(Call(a, "POST", "user/name", {{"name", "bad\nname"}}).Code(), 1003);
  EXPECT_EQ(Call(a, "POST", "user/guide_commit").Code(), 0);
  a.timestampShift = -500;
  // Logs in again to read the values from the stored account instead of trusting the replies to
  // the changes.
  const nlohmann::json record = a.LoginAsGuest();
  EXPECT_EQ(record["head_index"], 3);
  EXPECT_EQ(record["name"], "Zoë");
  EXPECT_EQ(record["show_guide"], 0);

  RawReply messages = Call(a, "GET", "message/list");
  ASSERT_EQ(messages.Code(), 0);
  // Stops the test here if the list is empty, because the next line reads element 0.
  ASSERT_GE(messages.Data().size(), 1u);
  const std::string id = std::to_string(messages.Data()[0]["id"].get<int64_t>());
  EXPECT_EQ(Call(a, "POST", "message/mark", {{"message_id", id}}).Code(), 0);
  EXPECT_EQ(Call(a, "GET", "message/list").Data()[0]["read"], 1);
  // An id that matches no message is an error, not a silent success.
  EXPECT_EQ(Call(a, "POST", "message/mark", {{"message_id", "424242"}}).Code(), 4001);
}

TEST_F(Accounts, ConfigurationListsRoomsAndShop) {
  ApiTestClient a = Client("dev-config");
  a.LoginAsGuest();
  RawReply r = Call(a, "GET", "configs");
  ASSERT_EQ(r.Code(), 0);
  const nlohmann::json& rooms = r.Data()["room"];
  ASSERT_GE(rooms.size(), 3u);
  EXPECT_EQ(rooms[0]["id"], 1);
  EXPECT_EQ(rooms[0]["fee_amount"], 0);
  EXPECT_EQ(rooms[0]["info"]["cannotExit"], 1);
  // Gathers over all rooms whether at least one charges its fee in money; the position of that
  // room does not matter.
  bool moneyRoom = false;
  for (const auto& room : rooms) {
    moneyRoom = moneyRoom || room["fee_currency"] == "money";
    EXPECT_FALSE(room.contains("house_wait_seconds"));  // server-side rules stay on the server
  }
  EXPECT_TRUE(moneyRoom);
  EXPECT_GE(r.Data()["charge"].size(), 1u);
  EXPECT_TRUE(r.Data()["not_available_states"].is_array());
  // The time sits at the top level of the reply, beside the data and not inside it.
  EXPECT_TRUE(r.json["time"].is_number_integer());
}

// A log-in with an unknown e-mail must cost the same hashing as one with a wrong password, or the
// time taken tells which e-mails have accounts. The hash is made slow enough here (tens of
// milliseconds) that skipping it shows plainly; the fastest of a few tries shuts out the noise of
// a busy machine, which only ever adds time.
class LoginTiming : public Accounts {
 protected:
  // Replaces the fixture's overrides instead of extending them. 16 << 20 is 16777216 bytes, or 16
  // MiB, for each hash.
  nlohmann::json Overrides() const override {
    return {{"accounts", {{"pwhash_opslimit", 3}, {"pwhash_memlimit", 16 << 20}}}};
  }
  double FastestLogin(ApiTestClient& c, const std::string& email) {
    // Starts far above any real duration in milliseconds, so the first try always replaces it.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      // A steady clock cannot jump when the system time is adjusted, which would spoil a
      // measurement this short.
      const auto began = std::chrono::steady_clock::now();
      EXPECT_EQ(Call(c, "POST", "user/login", {{"email", email}, {"password", Md5Hex("wrong")}}, false).Code(), 1201);
      best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    return best;
  }
};

TEST_F(LoginTiming, AnUnknownEmailTakesAsLongAsAWrongPassword) {
  ApiTestClient a = Client("dev-timing");
  a.LoginAsGuest();
  ASSERT_EQ(Call(a, "POST", "user/bind_email", {{"email", "known@example.com"}, {"password", Md5Hex("right")}}).Code(), 0);
  ApiTestClient other = Client("dev-timing-2");
  FastestLogin(other, "warm-up@example.com");  // the first unknown e-mail also makes the stand-in hash
  const double known = FastestLogin(other, "known@example.com");
  const double unknown = FastestLogin(other, "nobody@example.com");
  // The margin is wide on purpose: if the known address takes 60 ms, the unknown one has to take
  // more than 20 ms. Equal work passes in spite of jitter, while a skipped hash would take a small
  // part of that.
  EXPECT_GT(unknown, known / 3) << "known " << known << " ms, unknown " << unknown << " ms";
}

}  // namespace
}  // namespace bd::server::test
