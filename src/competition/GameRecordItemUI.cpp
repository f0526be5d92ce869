/*
 * Fills one records row from a MatchInfo and keeps that record in mainData. InitUI is the entry
 * point: it finds the widgets, picks the outcome look through ShowKind, then sets the heads, the
 * texts and the fee. Each widget is tested before use, so a prefab that lacks one still shows the
 * rest.
 */
#include "competition/GameRecordItemUI.h"

#include "competition/NumberText.h"
#include "competition/WidgetLookup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/UIManager.h"
#include "util/GameTool.h"

namespace bd {

using namespace engine;

void GameRecordItemUI::ResolveReferences() {
  Transform* t = transform();
  WidgetLookup::Component(img_type_color, t, "type_bg");
  WidgetLookup::Component(img_user_head, t, "user_head");
  WidgetLookup::Object(obj_win_txt, t, "win_txt");
  WidgetLookup::Object(obj_lose_txt, t, "lose_txt");
  WidgetLookup::Object(obj_pending_txt, t, "pending_txt");
  WidgetLookup::Component(txt_rival_name, t, "rival_name");
  WidgetLookup::Component(txt_tianme, t, "tianme_txt");
  WidgetLookup::Component(img_cost_icon, t, "cost_value_txt/cost_icon");
  WidgetLookup::Component(txt_cost_value, t, "cost_value_txt");
}

void GameRecordItemUI::Awake() { ResolveReferences(); }

// Sets all three captions on every call, so a row that is filled a second time cannot keep the
// caption of its earlier record.
void GameRecordItemUI::ShowKind(Color band, bool win, bool lose, bool pending) {
  if (img_type_color) img_type_color->SetColor(band);
  WidgetLookup::SetActive(obj_win_txt, win);
  WidgetLookup::SetActive(obj_lose_txt, lose);
  WidgetLookup::SetActive(obj_pending_txt, pending);
}

void GameRecordItemUI::InitUI(std::shared_ptr<MatchInfo> info) {
  // Repeats the lookup from Awake, so the row can be filled whether or not Awake has run yet.
  ResolveReferences();
  mainData = std::move(info);
  if (!mainData) return;
  const MatchInfo& m = *mainData;

  // The pending test comes first and so outranks the result: a record with status 4 and win 1
  // shows as pending, not as won. Without that status, 0 and -1 both count as a loss.
  if (m.mine && m.mine->status == 4) ShowKind(pendingColor, false, false, true);
  else if (m.win == 0 || m.win == -1) ShowKind(loseColor, false, true, false);
  else if (m.win == 1) ShowKind(winColor, true, false, false);
  // Any other value keeps the look the item had.

  UIManager* ui = UIManager::Instance;
  // Index -1 asks for the player's own head, as the matching panel does for its self_head.
  if (img_user_head && ui) img_user_head->SetSprite(ui->GetHeadSprite(-1));
  if (txt_rival_name) txt_rival_name->SetText(m.rival ? m.rival->name : std::string());
  if (txt_tianme) txt_tianme->SetText(GameTool::GetServerTianmeStr(m.matched));

  const RoomItem* room = m.room_params.get();
  // A record without room parameters falls back to the chips icon and a fee of 0.
  if (img_cost_icon && ui) img_cost_icon->SetSprite(ui->GetCurrencyIcon(room ? room->GetRoomType() : CurrencyType::chips));
  if (txt_cost_value) {
    // The text has to be set before the width is measured below. A measured width of 50 gives a
    // label 50 * 1.12 + 6 = 62 wide.
    txt_cost_value->SetText(NumberText::General(room ? room->fee_amount : 0.0f));
    // The label hugs its text so that the icon placed at its right edge follows the number. Small
    // on-screen sizes draw glyphs a little wider than they measure: keep some slack.
    if (RectTransform* rt = txt_cost_value->rectTransform())
      rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                    txt_cost_value->preferredWidth() * kFitSlack + kFitMargin);
  }
}

}  // namespace bd
