#pragma once

namespace bd::server {

// Result codes of the reply envelope. 0, 1 and 1100 are the ones the client acts on itself; every
// other non-zero code reaches the operation's failure handlers.
struct ApiCode {
  static constexpr int kOk = 0;
  static constexpr int kMaintenance = 1;
  static constexpr int kBadSignature = 1001;
  static constexpr int kStaleTimestamp = 1002;
  static constexpr int kBadParameter = 1003;
  static constexpr int kUnknownOperation = 1004;
  static constexpr int kBadBody = 1005;
  static constexpr int kInvalidToken = 1100;
  static constexpr int kWrongCredentials = 1201;
  static constexpr int kEmailUsed = 1202;
  static constexpr int kAlreadyBound = 1203;
  static constexpr int kLoginBonusClaimed = 1301;
  static constexpr int kInternalError = 1500;
  // Other server instances kept changing the same rows; nothing was done, the same request may
  // simply be sent again.
  static constexpr int kBusy = 1501;
  static constexpr int kUnknownRoom = 2001;
  static constexpr int kInsufficientBalance = 2002;
  static constexpr int kUnknownGame = 2003;
  static constexpr int kScoreAlreadySubmitted = 2004;
  static constexpr int kNotSettled = 2005;
  static constexpr int kCannotGiveUp = 2006;
  static constexpr int kGameClosed = 2007;
  static constexpr int kGameNotBegun = 2101;
  static constexpr int kWheelMismatch = 2102;
  static constexpr int kImpossibleLog = 2103;
  static constexpr int kGameAlreadyBegun = 2104;
  static constexpr int kUnknownOrder = 3001;
  static constexpr int kBadAmount = 3002;
  static constexpr int kCashNeedsEmail = 3101;
  static constexpr int kNoPayoutWallet = 3102;
  static constexpr int kPayoutWalletFixed = 3103;
  static constexpr int kCashRequestReused = 3104;
  static constexpr int kUnknownMessage = 4001;
  static constexpr int kNotAvailable = 5001;
};

}  // namespace bd::server
