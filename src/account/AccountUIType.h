#pragma once

namespace bd {

// What the account panel is opened for.
enum class AccountUIType {
  LogIn = 0,         // sign in to an existing account
  BandingEmail = 1,  // attach an e-mail and password to the current guest account
};

}  // namespace bd
