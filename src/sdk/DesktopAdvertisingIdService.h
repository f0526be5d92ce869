#pragma once
#include "sdk/IAdvertisingIdService.h"

namespace bd {

// Desktop stand-in of the platform's advertising identifier: a random identifier in the usual
// 8-4-4-4-12 form, kept in the preference store, answered `kAnswerDelay` real seconds after the
// request (on the main thread, at the end of a frame).
class DesktopAdvertisingIdService : public IAdvertisingIdService {
 public:
  static constexpr float kAnswerDelay = 0.5f;
  static constexpr const char* kKey = "sdk.advertising_id";

  bool RequestAdvertisingIdentifierAsync(Callback callback) override;
  // The identifier of this install (issued and stored on first use).
  static std::string Identifier();
};

}  // namespace bd
