#pragma once
#include "engine/core/Component.h"

namespace bd {

// Starts the outside services once per process: advertising id, analytics, attribution, crash
// reporter, native bridge (plus the analytics back-end client and the text table when no scene
// holds them), then the start event, the main-thread hand-over and the login-day record.
class SDKManagers : public engine::Component {
 public:
  static constexpr const char* kObjectName = "_SDKManagers";

  static inline SDKManagers* _instance = nullptr;
  // Set by the first Init of the process.
  static inline bool isInit = false;

  // The existing instance, else one found in the loaded scenes, else a new one on a scene object
  // of its own that survives scene loads.
  static SDKManagers* Instance();

  // Runs once per process; later calls return at once.
  void Init();
  // The crash reporter's set-up: debug off, app id from the settings, unhandled-exception handler.
  static void InitCrashReporter();

  // Forgets the instance and the once-per-process flag (a fresh engine in tests).
  static void ResetStatics();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace bd
