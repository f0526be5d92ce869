/*
 * Finds or creates the one SDK manager and runs the start-up sequence of the outside services.
 * Init works through them in a fixed order, guarded by a process-wide flag, and ends with the
 * start event, the main-thread manager and the login record. Instance and Awake share the static
 * pointer, and OnDestroy clears it.
 */
#include "sdk/SDKManagers.h"

#include "bridge/iOSToolManager.h"
#include "engine/core/Engine.h"
#include "net/ConstantsTool.h"
#include "net/NetworkManager.h"
#include "persistence/PlayerInfo.h"
#include "sdk/AppsFlayerTool.h"
#include "sdk/FireBaseTool.h"
#include "sdk/GameDeviceInfo.h"
#include "sdk/SdkServices.h"
#include "sdk/SdkWiring.h"
#include "sdk/TrackerManager.h"
#include "ui/LocalizationManager.h"
#include "util/GameLog.h"
#include "util/MainThreadManager.h"

namespace bd {

SDKManagers* SDKManagers::Instance() {
  if (_instance && _instance->IsAlive()) return _instance;
  if (!engine::Engine::Exists()) return nullptr;
  auto& scenes = engine::Engine::Get().Scenes();
  // A manager already placed in a scene is adopted before a new one is made, which avoids
  // duplicates.
  for (engine::Scene* s : scenes.Scenes())
    if (s)
      if (auto* found = s->FindObjectOfType<SDKManagers>()) return _instance = found;
  engine::GameObject* o = scenes.ActiveScene()->CreateObject(kObjectName);
  scenes.DontDestroyOnLoad(o);
  _instance = o->AddComponent<SDKManagers>();
  return _instance;
}

void SDKManagers::Awake() {
  // The first live instance keeps its place; a later duplicate does not take over.
  if (!_instance || !_instance->IsAlive()) _instance = this;
}

void SDKManagers::OnDestroy() {
  // Destroying a duplicate must not clear the pointer to the registered instance.
  if (_instance == this) _instance = nullptr;
}

void SDKManagers::ResetStatics() {
  _instance = nullptr;
  isInit = false;
}

void SDKManagers::InitCrashReporter() {
  auto& crash = SdkServices::CrashReporter();
  crash.SetDebugMode(false);
  crash.Init(ConstantsTool::CrashReporterAppId());
  crash.EnableExceptionHandler();
}

void SDKManagers::Init() {
  if (isInit) return;
  // Set before the work starts, so a call to Init from within one of the steps returns at once.
  isInit = true;
  // Comes first, ahead of the steps below that use SdkServices.
  SdkWiring::Install();
  GameDeviceInfo::InitIDFA();
  FireBaseTool::Init();
  if (AppsFlayerTool* af = AppsFlayerTool::EnsureInstance()) af->Setup();
  InitCrashReporter();
  if (iOSToolManager* tool = iOSToolManager::Instance()) tool->Setup();
  // The analytics back-end client and the text table are process-wide; when no scene placed
  // them, they are made here (each starts on the next frame).
  NetworkManager::EnsureInstance();
  LocalizationManager::EnsureInstance();
  GameLog::Log("***************所有初始化三方库调用完成***************");
  TrackerManager::OpenApp();
  MainThreadManager::Init();
  PlayerInfo::SetUserLastLoginTime();
}

}  // namespace bd
