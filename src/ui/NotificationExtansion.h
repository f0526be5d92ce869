#pragma once
#include <any>
#include <string>
#include <vector>

namespace bd::engine {
class Component;
}

namespace bd {

// The message names of the notification bus and the two shortcuts every caller uses. The game
// server may send further names in a reply's "notification" list; they travel the same way.
class NotificationExtansion {
 public:
  static inline const std::string MSGT_Log{"Log"};
  static inline const std::string MSGT_LogWarning{"LogWarning"};
  static inline const std::string MSGT_LogError{"LogError"};
  static inline const std::string MSGT_UpgradeCheckBegin{"UpgradeCheckBegin"};
  static inline const std::string MSGT_UpgradeCheckEnd{"UpgradeCheckEnd"};
  static inline const std::string MSGT_LoginBegin{"LoginBegin"};
  static inline const std::string MSGT_LoginEnd{"LoginEnd"};
  static inline const std::string MSGT_ConfigDataBegin{"ConfigDataBegin"};
  static inline const std::string MSGT_ConfigDataEnd{"ConfigDataEnd"};
  static inline const std::string MSGT_RequestErrorInfo{"RequestErrorInfo"};
  static inline const std::string MSGT_UpdateBalance{"UpdateBalance"};
  static inline const std::string MSGT_OnSyncCompleted{"OnSyncCompleted"};
  static inline const std::string MSGT_OnPassDayCompleted{"OnPassDayCompleted"};
  static inline const std::string MSGT_CashDataUpdate{"CashDataUpdate"};
  static inline const std::string MSGT_MatchInfoResponce{"OnMatchInfoResponce"};
  static inline const std::string MSGT_GameRecordResponce{"OnGameRecordResponce"};
  static inline const std::string MSGT_LayerBase_OpenUI_SingleTon{"OnSingleTonOpenUI"};

  // Registers the observer with the default center for each name, in order; an empty name is
  // logged and skipped.
  static void AddObserver(engine::Component* observer, const std::vector<std::string>& msgs);
  // Posts through the default center; `data` may be empty.
  static void PostNotification(engine::Component* sender, const std::string& msg, std::any data = {});
};

}  // namespace bd
