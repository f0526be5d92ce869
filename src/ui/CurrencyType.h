#pragma once

namespace bd {

enum class CurrencyType {
  chips = 0,  // gold
  money = 1,
};

}  // namespace bd
