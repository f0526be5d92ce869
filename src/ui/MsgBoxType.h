#pragma once

namespace bd {

// The kinds of the shared message box; the value indexes its title and content tables.
enum class MsgBoxType {
  EmailUsed = 0,
  MatchAbnormal = 1,
  LoginFailed = 2,
  DepositSuc = 3,
  DepositFail = 4,
  InvalidLocal = 5,
  NetworkError = 6,
};

}  // namespace bd
