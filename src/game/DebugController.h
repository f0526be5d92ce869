#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace bd::engine {
class GameObject;
class Text;
}  // namespace bd::engine

namespace bd {

// A developer panel: a level label and buttons that change local player values for testing.
// The level changes only outside a game, lives only during one.
class DebugController : public engine::Component {
 public:
  engine::Handle<engine::Text> levelLabel;
  engine::Handle<engine::GameObject> addLevelBtn;
  engine::Handle<engine::GameObject> reduceLevelBtn;
  engine::Handle<engine::GameObject> addLifeBtn;

  void Start() override;
  void Update() override;

  void updateLevel();
  void onClickAdd();
  void onClickReduce();
  void onClickAddHeart();
  void onClickAddGold();
  void onClickAddMoney();
  void OnClickAddStar();
  void OnClickVideTimes();
};

}  // namespace bd
