#pragma once

namespace bd {

namespace engine {
class Scene;
}

// "LoadingScene": the process-wide game-server client, configuration and sound managers (made on
// the first visit, they survive loads), the start-up controller with its drawn loading bar, the
// spinner overlay, and a panel manager holding the message box and the connection-lost panel (a
// failed start-up step opens the latter).
class LoadingSceneBuilder {
 public:
  static void Build(engine::Scene& scene);
};

}  // namespace bd
