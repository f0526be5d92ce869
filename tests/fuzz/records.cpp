// Fuzz target: any JSON value decoded as each record type the client reads from the server, and
// written back and decoded again where the record can be written. A decoding error is an
// exception, which is fine; a crash, a leak or undefined behaviour is not.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/APIConfigData.h"
#include "data/ArenaRoomCfgs.h"
#include "data/ArenaRoomItem.h"
#include "data/BalanceData.h"
#include "data/ChargeItem.h"
#include "data/ConversionData.h"
#include "data/GameParam.h"
#include "data/GameScore.h"
#include "data/LoginResponce.h"
#include "data/MatchInfo.h"
#include "data/MineInfo.h"
#include "data/RivalInfo.h"
#include "data/RoomCustomInfo.h"
#include "data/RoomItem.h"

namespace {

using Json = nlohmann::ordered_json;

template <typename Record>
void Decode(const Json& j) {
  try {
    const Record record = Record::FromJson(j);
    if constexpr (requires { record.ToJson(); }) {
      const Json written = record.ToJson();
      (void)written.dump();
      (void)Record::FromJson(written);
    }
  } catch (const std::exception&) {
    // Refusing the value is an answer.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return 0;
  Decode<bd::APIConfigData>(j);
  Decode<bd::ArenaRoomCfgs>(j);
  Decode<bd::ArenaRoomItem>(j);
  Decode<bd::BalanceData>(j);
  Decode<bd::ChargeItem>(j);
  Decode<bd::ConversionData>(j);
  Decode<bd::GameParam>(j);
  Decode<bd::GameScore>(j);
  Decode<bd::LoginResponce>(j);
  Decode<bd::MatchInfo>(j);
  Decode<bd::MineInfo>(j);
  Decode<bd::RivalInfo>(j);
  Decode<bd::RoomCustomInfo>(j);
  Decode<bd::RoomItem>(j);
  return 0;
}
