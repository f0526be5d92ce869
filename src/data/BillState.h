#pragma once

namespace bd {

// State of the open deposit order.
enum class BillState { Init = 0, SDK_Wait = 10, Server_Wait = 20, Finish = 30 };

}  // namespace bd
