#pragma once

namespace bd {

namespace engine {
class Transform;
}

class MoneyDepositUI;
class MoneyWithdrawUI;
class WaitingDespositUI;

// The wallet's panel recipes for the home scene: the deposit panel with its card form and payment
// page, the deposit waiting panel over it, and the withdrawal form. `panels` is the panel
// manager's object.
class WalletPanels {
 public:
  static void Build(engine::Transform* panels);
  static MoneyDepositUI* Deposit(engine::Transform* panels);
  static WaitingDespositUI* WaitingDeposit(engine::Transform* panels);
  static MoneyWithdrawUI* Withdraw(engine::Transform* panels);
};

}  // namespace bd
