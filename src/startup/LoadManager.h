#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneManager.h"
#include "engine/task/Task.h"
#include "ui/NotificationHandlers.h"

namespace bd {

namespace engine {
class Image;
}

// The start-up controller of "LoadingScene": asks for the version check and follows the chain
// (version check, login, configuration) only through the bus, where each end is worth 30, 30 and
// 40 points of the loading bar. The bar counts one point per tick towards the points reached;
// at 100 "HomeScene" loads. A step the server refuses ("RequestErrorInfo" with its code) is
// shown on the connection-lost panel with what went wrong; its button runs the chain again.
class LoadManager : public engine::Component, public NotificationHandlers<LoadManager> {
 public:
  static constexpr float kTickSeconds = 0.02f;
  static constexpr const char* kTickName = "SetProcessText";
  static inline const std::string kHomeScene{"HomeScene"};

  int FillCount = 0;
  int CurrentFillCount = 0;
  std::shared_ptr<engine::AsyncOperation> async;
  float progressValue = 0;
  // Designer-set.
  engine::Image* img_fill = nullptr;
  engine::Image* img_fill_bg = nullptr;

  static const Table& NotificationTable();

  void Awake() override;
  void Start() override;

  void RequestLogin();
  void UpgradeCheckEnd();
  void LoginEnd();
  void ConfigDataEnd();
  void RequestErrorInfo(const Notification& n);

  // FillCount = clamp(FillCount + offset, 0, 100), then the bar follows.
  void SetFillCount(int offset);
  void UpdateLoginProcess();
  // One tick of the bar.
  void SetProcessText();
  engine::Task LoadScene();

  // Whether the home scene load has been started.
  bool IsLoadingScene() const { return loadStarted_; }

 private:
  void SetFill(float amount);
  void ShowBar(bool on);
  bool loadStarted_ = false;
};

}  // namespace bd
