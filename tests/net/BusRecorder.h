#pragma once
#include <any>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "ui/NotificationExtansion.h"
#include "ui/NotificationHandlers.h"

namespace bd::test {

// Observes the client's messages (and one server-chosen name) and writes each into a shared
// journal, so a test can see what was posted, with which payload, and in which order relative
// to other events.
class BusRecorder : public engine::Component, public NotificationHandlers<BusRecorder> {
 public:
  std::vector<std::string>* journal = nullptr;
  std::vector<std::any> payloads;

  static const Table& NotificationTable() {
    static const Table table{{"UpgradeCheckBegin", &BusRecorder::Record},
                             {"UpgradeCheckEnd", &BusRecorder::Record},
                             {"LoginBegin", &BusRecorder::Record},
                             {"LoginEnd", &BusRecorder::Record},
                             {"ConfigDataBegin", &BusRecorder::Record},
                             {"ConfigDataEnd", &BusRecorder::Record},
                             {"OnMatchInfoResponce", &BusRecorder::Record},
                             {"OnGameRecordResponce", &BusRecorder::Record},
                             {"ServerNote", &BusRecorder::Record}};
    return table;
  }

  void Awake() override {
    NotificationExtansion::AddObserver(this, {"UpgradeCheckBegin", "UpgradeCheckEnd", "LoginBegin", "LoginEnd",
                                              "ConfigDataBegin", "ConfigDataEnd", "OnMatchInfoResponce",
                                              "OnGameRecordResponce", "ServerNote"});
  }

  void Record(const Notification& n) {
    if (journal) journal->push_back("bus:" + n.name);
    payloads.push_back(n.data);
  }

  // The text payload of the i-th message, or "" when it carried none or another type.
  std::string TextPayload(size_t i) const {
    if (i >= payloads.size()) return "";
    if (auto* s = std::any_cast<std::string>(&payloads[i])) return *s;
    return "";
  }
};

}  // namespace bd::test
