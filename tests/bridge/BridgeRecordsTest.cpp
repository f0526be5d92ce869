/*
 * Checks the JSON form of the records exchanged with native code, in both directions. Outgoing
 * records must write fixed keys in a fixed order, and the card has a separate form for logs.
 * Incoming records are parsed leniently: a missing key or a value of the wrong type leaves the
 * field at its default instead of failing. Round trips through FromJson and ToJson show that no
 * field is lost.
 */
#include <gtest/gtest.h>

#include "bridge/CLPlacemark.h"
#include "bridge/ContactUSParams.h"
#include "bridge/LocationParams.h"
#include "bridge/STPCardParams.h"
#include "bridge/STPPaymentIntent.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;

// Relies on ordered_json keeping insertion order; plain nlohmann::json would sort the keys and
// give body, mail, subject for the contact record.
std::vector<std::string> Keys(const Json& j) {
  std::vector<std::string> k;
  for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
  return k;
}

TEST(BridgeRecordsTest, OutgoingRecordsHaveTheirKeysInOrder) {
  LocationParams lp{6, 3000};
  EXPECT_EQ(lp.ToJson().dump(), R"({"accuracy":6,"distance":3000.0})");
  EXPECT_EQ(LocationParams::FromJson(lp.ToJson()).accuracy, 6);

  ContactUSParams c{"a@b.c", "s", "b"};
  EXPECT_EQ(Keys(c.ToJson()), (std::vector<std::string>{"mail", "subject", "body"}));

  STPCardParams card;
  card.expMonth = 1;
  card.expYear = 2030;
  Json j = card.ToJson();
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"currency", "number", "cvc", "expMonth", "expYear", "secret"}));
  EXPECT_TRUE(j["expMonth"].is_number_integer());
  // The number was never set, yet it is written as a string and not as null.
  EXPECT_TRUE(j["number"].is_string());
}

TEST(BridgeRecordsTest, TheCardsLogFormHoldsNoCardField) {
  STPCardParams card;
  card.currency = "usd";
  card.number = "4000056655665556";
  card.cvc = "123";
  card.expMonth = 4;
  card.expYear = 2029;
  card.secret = "pi_x_secret_y";
  std::string text = card.ToLogJson().dump();
  // Number, cvc and secret shrink to flags telling whether they are present, the expiry is left
  // out, and only the currency is copied as it is.
  EXPECT_EQ(text, R"({"currency":"usd","has_number":true,"has_cvc":true,"has_secret":true})");
}

TEST(BridgeRecordsTest, PlacemarkReadsEveryKeyAndLeavesMissingOnesEmpty) {
  Json full = Json::object();
  const char* keys[] = {"name",       "thoroughfare",   "subThoroughfare", "locality",
                        "subLocality", "administrativeArea", "subAdministrativeArea", "postalCode",
                        "ISOcountryCode", "country",    "inlandWater",     "ocean"};
  for (const char* k : keys) full[k] = std::string("v_") + k;
  CLPlacemark p = CLPlacemark::FromJson(full);
  EXPECT_EQ(p.ToJson(), full);  // every key read, written back in the same order
  CLPlacemark partial = CLPlacemark::FromJson(Json::parse(R"({"ISOcountryCode":"US","extra":1,"postalCode":[7]})"));
  EXPECT_EQ(partial.ISOcountryCode, "US");
  EXPECT_EQ(partial.postalCode, "");  // wrong type leaves it empty
  EXPECT_EQ(partial.name, "");
}

TEST(BridgeRecordsTest, PaymentIntentReadsNestedShippingAndAddress) {
  Json j = Json::parse(R"({
    "stripeId":"pi_1","clientSecret":"s","amount":2500,"currency":"usd","stripeDescription":"d",
    "receiptEmail":"r@x","sourceId":"src","paymentMethodId":"pm",
    "shipping":{"name":"Ann","carrier":"UPS","phone":"1","trackingNumber":"T",
                "address":{"city":"Austin","country":"US","line1":"1 Main","line2":"","postalCode":"73301","state":"TX"}}})");
  STPPaymentIntent p = STPPaymentIntent::FromJson(j);
  EXPECT_EQ(p.amount, 2500);
  EXPECT_EQ(p.paymentMethodId, "pm");
  ASSERT_NE(p.shipping, nullptr);
  EXPECT_EQ(p.shipping->carrier, "UPS");
  ASSERT_NE(p.shipping->address, nullptr);
  EXPECT_EQ(p.shipping->address->state, "TX");
  // ordered_json compares objects as sequences, so this also checks key order, including inside
  // shipping and address.
  EXPECT_EQ(p.ToJson(), j);

  // A number sent as text is not converted: "12" gives 0. The absent shipping becomes a null
  // pointer and is written back as an explicit null, so the key stays.
  STPPaymentIntent bare = STPPaymentIntent::FromJson(Json::parse(R"({"amount":"12"})"));
  EXPECT_EQ(bare.amount, 0);
  EXPECT_EQ(bare.shipping, nullptr);
  EXPECT_TRUE(bare.ToJson()["shipping"].is_null());
}

}  // namespace
}  // namespace bd
