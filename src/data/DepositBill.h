#pragma once
#include <string>

#include "data/BillState.h"

namespace bd {

// The one open deposit order. `ClientSecret` is the PayPal order id or the card charge's client
// secret: never log it.
class DepositBill {
 public:
  std::string ClientSecret;
  BillState state = BillState::Init;
};

}  // namespace bd
