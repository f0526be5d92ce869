#pragma once
#include <string>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Text;
}

// Shown when the game server reports maintenance or a reply comes back empty; its button runs
// the start-up sequence again. The start-up also shows it with its own title and text when the
// server refuses the client (a wrong signing key, a clock outside the window).
class ConnectionLostUI : public LayerBase {
 public:
  static inline const std::string kStartupScene{"LoadingScene"};

  void Init() override;
  // With the panel's own title and text.
  void OpenUI() override;
  // With this title and text instead; the next plain OpenUI shows the panel's own again.
  void OpenWithMessage(const std::string& title, const std::string& content);
  // The confirm button's action: reloads the start-up scene and closes every panel.
  void OnConfirmBtn();
  // Nothing under this panel works until the retry: the back key asks whether to quit instead.
  bool OnBackKey() override;

  std::string TitleText() const;
  std::string ContentText() const;

 private:
  void ResolveTexts();
  void SetTexts(const std::string& title, const std::string& content);
  engine::Text* title_ = nullptr;
  engine::Text* content_ = nullptr;
  std::string defaultTitle_, defaultContent_;
};

}  // namespace bd
