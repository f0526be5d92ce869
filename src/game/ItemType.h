#pragma once

namespace bd {

// What a reward or an occupied wheel region holds. The numbers are shared with saved data.
enum class ItemType : int { Gold = 1, Money = 2, Boom = 3, Knife = 4, Circle = 5, Star = 6 };

}  // namespace bd
