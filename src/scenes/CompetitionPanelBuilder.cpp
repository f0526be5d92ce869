/*
 * Builds the competition user interface in code: the home screen, the top bar, the lobby with its
 * three pages, matching, results, and the dialogs. The small helpers at the top create pictures,
 * labels and buttons at fixed positions, and each panel function combines them into one object
 * tree, then connects its buttons to the panel's component through a handle. HomeRecipes and
 * GameScenePanels are the two entry points; both end up in CompetitionPanels, so the two scenes
 * share one set of panels. Later siblings draw over earlier ones, so the order of creation inside
 * a function is also its drawing order. Texts such as "0" or "" are placeholders, and room cards
 * and record rows are handed to the lobby as templates rather than built with it.
 */
#include "scenes/CompetitionPanelBuilder.h"

#include <optional>
#include <string>

#include "account/AccountPanels.h"
#include "competition/ArenaRoomItemUI.h"
#include "competition/BalanceNotEnoughUI.h"
#include "competition/GameCompleteUI.h"
#include "competition/GameGuideUI.h"
#include "competition/GameLobbyUI.h"
#include "competition/GameRecordItemUI.h"
#include "competition/LoginBonusUI.h"
#include "competition/MainMenu.h"
#include "competition/MatchingUI.h"
#include "competition/PracticeResultUI.h"
#include "competition/SettlementUI.h"
#include "competition/TopPanelUI.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/PictureKit.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "wallet/WalletPanels.h"
#include "engine/ui/UIFactory.h"
#include "game/ObjectTemplate.h"
#include "scenes/CommonPanelBuilder.h"
#include "ui/PanelKit.h"
#include "ui/LocalizedText.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace bd {

using namespace engine;
using Style = engine::UIStyle;

namespace {

// Colours of the competition screens beyond the shared style.
constexpr Color kInset = Color::Hex(0x1E254A);
// The two card backgrounds go into color_bg of the room card in the order gold, money, which
// matches the order of color_reward there.
constexpr Color kCardGold = Color::Hex(0x33305A);
constexpr Color kCardMoney = Color::Hex(0x1F3E55);
constexpr Color kSilver = Color::Hex(0xC9D1E8);
constexpr Color kWin = Color::Hex(0x2ECC71);
constexpr Color kLose = Color::Hex(0xE74C3C);
constexpr Color kPending = Color::Hex(0xF5A623);
constexpr Color kTabOff = Color::Hex(0x1B2246);

// The fixed look of the canvas: the drawn part of the 1080 x 1920 reference.
constexpr float kTop = 960;
// Positions are measured from the centre of the parent with y pointing up, so a stretched panel
// runs from 960 at the top to -960 at the bottom. For example, the top bar sits at kTop - 120 =
// 840 and is 200 high, so it covers 740 to 940.
constexpr float kBottom = -960;

// Base of the decorative pictures. Raycasts are turned off so that a picture lying on a button
// lets the tap through to it; a picture that has to take taps itself must be made another way, as
// PlainButton does.
Image* Pic(Transform* parent, const std::string& name, SpritePtr sprite, Vec2 pos, Vec2 size,
               Color color = Color(1, 1, 1, 1)) {
  Image* img = UIFactory::CreateImage(parent, name, std::move(sprite), size, color);
  img->rectTransform()->SetAnchoredPosition(pos);
  img->SetRaycastTarget(false);
  return img;
}

// The box is square, and the aspect is preserved so that an icon that is not square is fitted into
// it instead of being stretched.
Image* Icon(Transform* parent, const std::string& name, PictureKit::Icon icon, Vec2 pos, float size,
            Color color = Color(1, 1, 1, 1)) {
  Image* img = Pic(parent, name, PictureKit::IconSprite(icon), pos, {size, size}, color);
  img->SetPreserveAspect(true);
  return img;
}

// The ring is 12 larger than the head, which leaves a rim of 6 on each side. It is a sibling of
// the head named with the suffix "_ring", not a child, so moving or hiding the returned image
// leaves the ring where it is. Children added to the returned image do follow the head.
Image* Avatar(Transform* parent, const std::string& name, Vec2 pos, float size, int index = 0) {
  // A thin ring behind the head picture frames it on any background.
  Pic(parent, name + "_ring", PictureKit::Circle(256), pos, {size + 12, size + 12}, Color::Hex(0x3A4680));
  Image* img = Pic(parent, name, PictureKit::Avatar(index), pos, {size, size});
  img->SetPreserveAspect(true);
  return img;
}

// Wrapping is switched off, so a long name stays on one line. `pos` is the centre of the rectangle
// whatever the alignment is, so left-aligned text starts at pos.x - size.x / 2: the room title at
// x -120 with width 660 starts at -450.
Text* Label(Transform* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, int fontSize,
            bool bold, Color color = Style::kText, TextAnchor align = TextAnchor::MiddleCenter) {
  Text* t = PanelKit::Label(parent, name, text, pos, size, fontSize, bold, color, align);
  t->SetWrap(false);
  return t;
}

// A left-aligned label whose rectangle starts at `left` (x of its left edge) and grows to the
// right, so a picture anchored at its right edge follows the text.
Text* GrowingLabel(Transform* parent, const std::string& name, const std::string& text, Vec2 leftMiddle, float height,
                   int fontSize, bool bold, Color color) {
  Text* t = Label(parent, name, text, leftMiddle, {200, height}, fontSize, bold, color, TextAnchor::MiddleLeft);
  RectTransform* rt = t->rectTransform();
  // The position refers to the pivot, so it is set again once the pivot has moved to the left
  // edge. Without that order the rectangle would stay centred on `leftMiddle`. From here on, a
  // change of width moves the right edge and leaves the start of the text in place.
  rt->SetPivot({0, 0.5f});
  rt->SetAnchoredPosition(leftMiddle);
  return t;
}

// The background image carries the Button itself and, unlike Pic, keeps its raycast setting,
// because it is what the finger has to hit. The sliced type keeps the corners round when the
// picture is stretched to `size`. The caller adds the caption or icon as a child and attaches the
// listener.
Button* PlainButton(Transform* parent, const std::string& name, Vec2 pos, Vec2 size, Color color, float radius = 24) {
  Image* bg = UIFactory::CreateImage(parent, name, PictureKit::RoundedRect(radius), size, color);
  bg->SetType(Image::Type::Sliced);
  bg->rectTransform()->SetAnchoredPosition(pos);
  return bg->gameObject()->AddComponent<Button>();
}

// The corner radius is half the size, which turns the rounded rectangle into a disc. At the
// default 112 the radius is 56 and the icon is about 62 wide.
Button* IconButton(Transform* parent, const std::string& name, PictureKit::Icon icon, Vec2 pos, float size = 112) {
  Button* b = PlainButton(parent, name, pos, {size, size}, kInset, size * 0.5f);
  Icon(b->transform(), "icon", icon, {0, 0}, size * 0.55f);
  return b;
}

// The caption is a child that PanelKit names "txt_btn_text", so it is looked up by that name to
// enlarge it. If the child or its Text is not found, the button is still returned with the font
// size it came with. HomeScreen depends on the same name to enlarge the PLAY caption once more.
Button* Primary(Transform* parent, const std::string& name, const std::string& label, Vec2 pos,
                Vec2 size = {640, Style::kButtonHeight}) {
  Button* b = PanelKit::PrimaryButton(parent, name, label, pos, size);
  if (Transform* t = b->transform()->Find("txt_btn_text"))
    if (Text* text = t->gameObject()->GetComponent<Text>()) text->SetFontSize(Style::kTitle);
  return b;
}

// A rounded chip with a currency icon and a value label named `valueName`.
Text* CurrencyChip(Transform* parent, const std::string& name, PictureKit::Icon icon, Color color,
                   const std::string& valueName, Vec2 pos, Vec2 size) {
  // The layout is derived from the chip's size. For 420 x 76 the icon is centred at -210 + 38 =
  // -172 and is about 55 wide, so it ends near -145. The label is 420 - 83.6 = 336.4 wide around
  // 26.6 and starts near -142, just right of the icon.
  Image* chip = PanelKit::RoundedRect(parent, name, pos, size, kInset);
  Icon(chip->transform(), name + "_icon", icon, {-size.x * 0.5f + size.y * 0.5f, 0}, size.y * 0.72f);
  return Label(chip->transform(), valueName, "0", {size.y * 0.35f, 0}, {size.x - size.y * 1.1f, size.y}, 40, true, color,
               TextAnchor::MiddleLeft);
}

// The veil and the rounded card of a dialog.
void Dialog(Transform* panel, Vec2 size, Vec2 pos = {0, 0}) {
  // The veil comes first and the card second, so the card lies on the veil. Call this before
  // adding any content to the panel, or the content ends up underneath both.
  PanelKit::Backdrop(panel);
  PanelKit::Panel(panel, "bg", pos, size);
}

// --- the room card and the record row ---------------------------------------------------------

constexpr Vec2 kRoomCard{960, 270};
constexpr Vec2 kRecordRow{960, 180};

// Builds one room card with placeholder texts. The ArenaRoomItemUI component is added at the end,
// when the children already exist under their names, so keep new children above that step.
GameObject* BuildRoomCard(Transform* parent) {
  GameObject* card = PanelKit::NewCentered(parent, "ArenaRoomItem", {0, 0}, kRoomCard);
  Image* bg = card->AddComponent<Image>([](Image& img) {
    img.SetSprite(PictureKit::RoundedPanel(Style::kPanelRadius));
    img.SetType(Image::Type::Sliced);
  });
  // The whole card is the button, with its own background as the target graphic. The PLAY pill is
  // a picture with a caption and has no Button of its own.
  card->AddComponent<Button>([bg](Button& b) { b.SetTargetGraphic(bg); });
  Transform* t = card->transform();

  Label(t, "room_title", "", {-120, 88}, {660, 60}, 40, true, Style::kText, TextAnchor::MiddleLeft);
  Icon(t, "currency_icon", PictureKit::Icon::Coin, {-392, -8}, 104);
  Label(t, "win_caption", "WIN", {-150, 24}, {360, 40}, 28, true, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Label(t, "currency_value", "0", {-150, -26}, {360, 80}, 68, true, Style::kGold, TextAnchor::MiddleLeft);

  // The bottom line: entry fee with its icon, players, and the first prize again.
  Label(t, "cost_caption", "ENTRY", {-330, -96}, {140, 40}, 26, true, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Icon(t, "cost_icon", PictureKit::Icon::Coin, {-216, -96}, 40);
  Label(t, "cost_value", "0", {-114, -96}, {160, 40}, 30, true, Style::kText, TextAnchor::MiddleLeft);
  Label(t, "players_caption", "PLAYERS", {36, -96}, {160, 40}, 26, true, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Label(t, "player_count", "0", {140, -96}, {60, 40}, 30, true, Style::kText, TextAnchor::MiddleLeft);

  Image* play = PanelKit::RoundedRect(t, "play_pill", {340, 30}, {210, 110}, Style::kPrimary);
  Label(play->transform(), "txt_play", "PLAY", {0, 0}, {200, 100}, 40, true);
  // The caption is right-aligned and ends at 250 + 85 = 335, while the value is left-aligned and
  // starts at 400 - 55 = 345. The two therefore meet with a gap of 10 however many digits the
  // prize has.
  Label(t, "prize_caption", "1ST PRIZE", {250, -96}, {170, 40}, 26, true, Style::kTextSecondary, TextAnchor::MiddleRight);
  Label(t, "currency_price_value", "0", {400, -96}, {110, 40}, 30, true, Style::kText, TextAnchor::MiddleLeft);

  card->AddComponent<ArenaRoomItemUI>([](ArenaRoomItemUI& item) {
    // The three lists are parallel: entry 0 is the gold look and entry 1 the money look. Both
    // sprites are the same shape, so the two kinds of card differ by colour alone. A new kind
    // needs an entry in each list.
    item.bg_sprites = {PictureKit::RoundedPanel(Style::kPanelRadius), PictureKit::RoundedPanel(Style::kPanelRadius)};
    item.color_reward = {Style::kGold, Style::kMoney};
    item.color_bg = {kCardGold, kCardMoney};
  });
  return card;
}

// Builds one row of the match history. The row has no Button, so its background gives up raycasts.
// As with the room card, the item component comes last, after the children it belongs to.
GameObject* BuildRecordRow(Transform* parent) {
  GameObject* row = PanelKit::NewCentered(parent, "GameRecordItem", {0, 0}, kRecordRow);
  row->AddComponent<Image>([](Image& img) {
    img.SetSprite(PictureKit::RoundedPanel(Style::kPanelRadius));
    img.SetType(Image::Type::Sliced);
    img.SetColor(Style::kPanel);
    img.SetRaycastTarget(false);
  });
  Transform* t = row->transform();
  Image* band = PanelKit::RoundedRect(t, "type_bg", {-462, 0}, {20, 150}, kInset);
  (void)band;
  Avatar(t, "user_head", {-370, 0}, 112);
  // The three outcome captions share one rectangle and all start out active, so a row reads
  // properly when exactly one of them is left showing. Their colours are repeated in the
  // component's fields below; change both together.
  Label(t, "win_txt", "WIN", {-176, 40}, {240, 56}, 44, true, kWin, TextAnchor::MiddleLeft);
  Label(t, "lose_txt", "LOSS", {-176, 40}, {240, 56}, 44, true, kLose, TextAnchor::MiddleLeft);
  Label(t, "pending_txt", "PENDING", {-176, 40}, {240, 56}, 44, true, kPending, TextAnchor::MiddleLeft);
  Label(t, "vs_caption", "VS", {-20, 40}, {60, 50}, 30, true, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Label(t, "rival_name", "", {150, 40}, {280, 56}, 36, true, Style::kText, TextAnchor::MiddleLeft);
  Label(t, "tianme_txt", "", {-66, -34}, {460, 44}, 28, false, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Label(t, "fee_caption", "ENTRY", {290, -34}, {120, 44}, 26, true, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Text* fee = GrowingLabel(t, "cost_value_txt", "0", {350, -34}, 44, 32, true, Style::kText);
  Image* icon = Icon(fee->transform(), "cost_icon", PictureKit::Icon::Coin, {0, 0}, 40);
  RectTransform* irt = icon->rectTransform();
  // Anchors the coin to the right-middle edge of the fee label, replacing the position Icon gave
  // it. The centre is 30 beyond that edge and the coin is 40 wide, which leaves a gap of 10.
  // Because the anchor is the edge, the coin moves along when the label's width changes.
  irt->SetAnchoredRect({1, 0.5f}, {30, 0}, {40, 40});
  row->AddComponent<GameRecordItemUI>([](GameRecordItemUI& item) {
    item.winColor = kWin;
    item.loseColor = kLose;
    item.pendingColor = kPending;
  });
  return row;
}

// A page tab of the lobby: a dark pill, a highlight shown while on, an icon and a caption.
// Without an icon the tab shows a list mark (three short bars).
Toggle* PageTab(Transform* parent, const std::string& name, const std::string& caption,
                std::optional<PictureKit::Icon> icon, Vec2 pos, ToggleGroup* group) {
  constexpr Vec2 kTab{330, 140};
  Image* bg = UIFactory::CreateImage(parent, name, PictureKit::RoundedRect(32), kTab, kTabOff);
  bg->SetType(Image::Type::Sliced);
  bg->rectTransform()->SetAnchoredPosition(pos);
  // The highlight has the full size of the tab and is made before the icon and caption, so it
  // hides the dark pill while it is on but never the content.
  Image* on = PanelKit::RoundedRect(bg->transform(), "on", {0, 0}, kTab, Style::kPrimary);
  if (!icon) {
    // The bars land at y 42, 25 and 8, each 9 high, so they are 8 apart. The middle one is at 25,
    // next to the 24 that the icons of the other tabs use.
    for (int i = 0; i < 3; ++i)
      PanelKit::RoundedRect(bg->transform(), "icon_bar", {0, 42.0f - 17.0f * static_cast<float>(i)}, {52, 9}, Style::kText);
  } else {
    Icon(bg->transform(), "icon", *icon, {0, 24}, 52);
  }
  Label(bg->transform(), "caption", caption, {0, -40}, {320, 40}, 28, true);
  // The initialiser captures local variables by reference, which relies on it running inside this
  // AddComponent call. The highlight becomes the toggle's graphic, so showing it follows the on
  // state.
  return bg->gameObject()->AddComponent<Toggle>([&](Toggle& tg) {
    tg.SetTargetGraphic(bg);
    tg.SetGraphic(on);
    tg.SetGroup(group);
  });
}

// The heading and scroll list of a lobby page; returns the list.
ScrollRect* PageList(Transform* page, const std::string& heading, float spacing) {
  // The heading covers y 565 to 635 and the list, 1270 high around -80, covers 555 to -715, so 10
  // remain between them. With the page itself at y 40, the list ends at -675 on the panel, above
  // the upper edge of the tab bar at -770. Changing the height or the offset needs both gaps
  // checked.
  Label(page, "heading", heading, {0, 600}, {960, 70}, Style::kTitle, true, Style::kText, TextAnchor::MiddleLeft);
  ScrollRect* list = UIFactory::CreateScrollList(page, "scroll", {980, 1270}, spacing);
  list->rectTransform()->SetAnchoredPosition({0, -80});
  return list;
}

}  // namespace

// --- recipes ---------------------------------------------------------------------------------

std::vector<HomeSceneBuilder::PanelRecipe> CompetitionPanelBuilder::HomeRecipes() {
  // One recipe builds everything, so the order is fixed inside it. The lambda captures nothing and
  // depends on its argument alone, so it can be stored and run later.
  return {[](Transform* panels) {
    HomeScreen(panels);
    TopPanel(panels);
    CompetitionPanels(panels);
  }};
}

// Both the home scene and the game scene run this list, so a panel added here shows up in both.
void CompetitionPanelBuilder::CompetitionPanels(Transform* panels) {
  Lobby(panels);
  Matching(panels);
  GameComplete(panels);
  Settlement(panels);
  PracticeResult(panels);
  BalanceNotEnough(panels);
  LoginBonus(panels);
  GameGuide(panels);
  // The wallet and the account screens open from the lobby, the shop page and the side menu.
  WalletPanels::Build(panels);
  AccountPanels::Build(panels);
}

// Needs nothing prepared by the caller: the sound manager and the canvas with its panel manager
// are created first, then the panels in the same order as at home, but without the home screen.
// The toast is attached to the canvas rather than to the panels' parent, which keeps it out of the
// panels and above them.
void CompetitionPanelBuilder::GameScenePanels(Scene& scene) {
  EnsureSoundManager(scene);
  CommonPanelBuilder::UIRoot ui = CommonPanelBuilder::NewUIRoot(scene);
  // Over the game's own canvas, and without the home background: closed panels leave the game
  // visible and its taps free.
  ui.canvas->gameObject()->SetName("PanelCanvas");
  ui.canvas->SetSortingOrder(20);
  // The background is found by name and switched off, not destroyed. A canvas without a child
  // called "bg" is simply left as it is.
  if (Transform* bg = ui.canvasTransform->Find("bg")) bg->gameObject()->SetActive(false);
  TopPanel(ui.panels);
  CompetitionPanels(ui.panels);
  CommonPanelBuilder::GenericPanels(ui.panels);
  CommonPanelBuilder::ToastBubble(ui.canvasTransform);
}

void CompetitionPanelBuilder::EnsureSoundManager(Scene& scene) {
  // The test is on the global instance, not on the given scene, so a manager that is still alive
  // is reused and its settings are left alone. This lets HomeScreen and GameScenePanels both call
  // it without creating a second one.
  if (SoundManager::instance) return;
  GameObject* sound = scene.CreateObject("SoundManager");
  sound->AddComponent<SoundManager>([](SoundManager& s) {
    s.Music.audioName = "music";
    // Both tracks sit in the same Music entry, so the loop flag and the volume below apply to the
    // home music and the game music alike.
    s.Music.audioClip = ClipLibrary::Get(ClipLibrary::kMusicHome);
    s.Music.audioInGame = ClipLibrary::Get(ClipLibrary::kMusicGame);
    s.Music.loop = true;
    s.Music.volume = 0.6f;
    s.btnSfx = ClipLibrary::Get(ClipLibrary::kButtonClick);
  });
}

// --- home screen and top bar -----------------------------------------------------------------

MainMenu* CompetitionPanelBuilder::HomeScreen(Transform* panels) {
  // `panels` must already belong to a scene and have a parent, because both are used without a
  // check. The home screen is created under that parent, beside the panels and not among them.
  Scene& scene = *panels->gameObject()->scene();
  EnsureSoundManager(scene);
  Transform* canvas = panels->parent();
  GameObject* home = PanelKit::NewStretched(canvas, "MainMenu");
  // Under the panel manager's object, so every panel draws over the home screen.
  home->transform()->SetSiblingIndex(panels->GetSiblingIndex());
  Transform* t = home->transform();

  Label(t, "txt_title", "BLADEDUEL", {0, 620}, {1000, 130}, 104, true);
  Label(t, "txt_subtitle", "KNIFE DUEL ARENA", {0, 530}, {1000, 60}, Style::kTitleSmall, true, Style::kTextSecondary);

  // A slowly turning wheel with three knives in it.
  GameObject* wheel = PanelKit::NewCentered(t, "wheel", {0, 20}, {520, 520});
  // Each arm sits at the hub and is turned, and its knife is shifted 300 along the arm's own axis.
  // Three angles 120 degrees apart therefore spread the knives evenly around the rim. A knife is
  // 260 long and reaches from 170 to 430 from the hub; the wood has a radius of 260 and is drawn
  // afterwards, so it covers the inner 90 and the knife looks stuck in it.
  for (float angle : {20.0f, 140.0f, 260.0f}) {
    GameObject* arm = PanelKit::NewCentered(wheel->transform(), "knife_arm", {0, 0}, {10, 10});
    arm->transform()->SetLocalRotation(angle);
    Pic(arm->transform(), "knife", PictureKit::Knife(), {0, -300}, {64, 260})->SetPreserveAspect(true);
  }
  PictureKit::WheelStyle wood;
  wood.diameterPx = 320;  // drawn at most about 260 px on a phone-sized window
  Pic(wheel->transform(), "wood", PictureKit::Wheel(wood), {0, 0}, {520, 520})->SetPreserveAspect(true);
  // One full turn takes 14 seconds and then starts over without end. The turn ends in the pose it
  // began with and the speed is constant, so the restart is not visible. The arms are children of
  // the wheel and turn with it.
  Tweens::RotateZ(wheel->transform(), -360.0f, 14.0f)->SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);

  Button* play = Primary(t, "btn_play", "PLAY", {0, -440}, {680, 170});
  if (Transform* label = play->transform()->Find("txt_btn_text"))
    label->gameObject()->GetComponent<Text>()->SetFontSize(Style::kTitleLarge);
  Label(t, "txt_hint", "Beat a real rival on the same wheels", {0, -580}, {1000, 50}, Style::kBody, false,
        Style::kTextSecondary);
  // Practice: the same game for nothing, with the best score kept on the device.
  Button* practice = PlainButton(t, "btn_practice", {0, -700}, {560, 120}, kInset);
  Label(practice->transform(), "txt_btn_text", LocalizedText("string_practice_button"), {0, 0}, {540, 110},
        Style::kTitleSmall, true);
  Label(t, "txt_practice_best", "", {0, -800}, {1000, 50}, Style::kBody, false, Style::kGold);

  // The new player's welcome over the home screen: its button leads to the name and head entry
  // and from there into the tutorial room.
  GameObject* guide = PanelKit::NewStretched(t, "GuideCanvas");
  Transform* g = guide->transform();
  // The veil covers the home screen's title, wheel and buttons, because they were created earlier.
  // The settings button is created after the guide and so is drawn above the veil.
  PanelKit::Backdrop(g);
  PanelKit::Panel(g, "bg", {0, -120}, {900, 820});
  Icon(g, "icon", PictureKit::Icon::Star, {0, 170}, 130, Style::kGold);
  Label(g, "txt_title", "WELCOME!", {0, 50}, {800, 90}, Style::kTitle, true);
  PanelKit::Body(g, "txt_body", "Make your player, then learn the wheel in a free tutorial match against a rival.",
                 {0, -90}, {780, 130})->SetAlignment(TextAnchor::MiddleCenter);
  Button* start = Primary(g, "btn_guide", "LET'S GO", {0, -330}, {640, 150});
  // Narrow enough to leave the guide hand beside it.
  Button* tryFirst = PlainButton(g, "btn_guide_practice", {0, -465}, {380, 96}, kInset);
  Label(tryFirst->transform(), "txt_btn_text", LocalizedText("string_practice_first"), {0, 0}, {370, 90}, Style::kBody,
        true);
  // The hand covers x 195 to 305, while the button to its left is 380 wide and ends at 190, so a
  // wider button would slide under the hand.
  GameObject* hand = PanelKit::NewCentered(g, "guideHand", {250, -420}, {110, 110});
  hand->AddComponent<Image>([](Image& img) {
    img.SetSprite(PictureKit::Circle(128, Style::kText));
    img.SetColor(Color(1, 1, 1, 0.85f));
    // The hand covers y -475 to -365 and overlaps the lower edge of the LET'S GO button, which
    // reaches down to -405. Without raycasts the tap still gets to the button.
    img.SetRaycastTarget(false);
  });
  // The hand starts hidden; MainMenu receives the pointer below so that it can show it.
  hand->SetActive(false);

  // Settings, under the top bar on the right.
  Button* settings = IconButton(t, "btn_setting", PictureKit::Icon::Gear, {440, kTop - 300}, 104);

  MainMenu* menu = home->AddComponent<MainMenu>([&](MainMenu& m) {
    m.guideCanvas = guide;
    m.guideHand = hand;
  });
  // The listeners hold a handle instead of a raw pointer and ask it at every click, so a click
  // that arrives when the menu no longer exists does nothing. The other panels follow the same
  // pattern with their own `self`.
  auto self = menu->handle<MainMenu>();
  play->onClick.AddListener([self] {
    if (MainMenu* m = self.get()) m->OnPlayClick(0);
  });
  PanelKit::OnClick(start, [self] {
    if (MainMenu* m = self.get()) m->OnGuideClick();
  });
  settings->onClick.AddListener([self] {
    if (MainMenu* m = self.get()) m->OpenSettingUI();
  });
  // The home button and the one in the welcome card start practice through the same method, so
  // both behave alike.
  for (Button* b : {practice, tryFirst}) {
    b->onClick.AddListener([self] {
      if (MainMenu* m = self.get()) m->OnPracticeClick();
    });
  }
  return menu;
}

TopPanelUI* CompetitionPanelBuilder::TopPanel(Transform* panels) {
  auto* panel = PanelKit::NewPanel<TopPanelUI>(panels, "TopPanelUI", LayerType::mutiple, CloseType::moveToRight);
  Transform* t = panel->transform();
  Image* bar = PanelKit::Panel(t, "bar", {0, kTop - 120}, {1040, 200});
  (void)bar;
  // Children are placed relative to this group. The head at -180 is thus at -430 on the panel, and
  // with its ring, 152 wide, it begins at -506, still inside the bar whose edge is at -520. Moving
  // the group moves head, name and id together.
  GameObject* info = PanelKit::NewCentered(t, "PlayerInfo", {-250, kTop - 120}, {520, 200});
  Avatar(info->transform(), "user_head", {-180, 0}, 140);
  Label(info->transform(), "user_name", "", {60, 28}, {300, 56}, 40, true, Style::kText, TextAnchor::MiddleLeft);
  Label(info->transform(), "user_id", "ID: 0", {60, -32}, {300, 44}, 30, false, Style::kTextSecondary,
        TextAnchor::MiddleLeft);
  GameObject* currency = PanelKit::NewCentered(t, "currency", {270, kTop - 120}, {460, 200});
  Text* gold = CurrencyChip(currency->transform(), "gold", PictureKit::Icon::Coin, Style::kGold, "GoldText", {0, 44},
                            {420, 76});
  Text* money = CurrencyChip(currency->transform(), "money", PictureKit::Icon::Dollar, Style::kMoney, "MoneyText",
                             {0, -44}, {420, 76});
  // The panel keeps direct pointers to the two value labels. They are its own descendants, so
  // whoever rebuilds the chips has to set these fields again.
  panel->txt_game_gold = gold;
  panel->txt_true_money = money;
  return panel;
}

// --- lobby -----------------------------------------------------------------------------------

GameLobbyUI* CompetitionPanelBuilder::Lobby(Transform* panels) {
  // Builds the lobby: header, three pages and the tab bar. The pages occupy the same rectangle,
  // {0, 40} with 1080 x 1400, and all of them are left active here; choosing one is up to
  // GameLobbyUI, which the tabs call.
  auto* lobby = PanelKit::NewPanel<GameLobbyUI>(panels, "GameLobbyUI", LayerType::singleton, CloseType::moveToRight);
  Transform* t = lobby->transform();
  PanelKit::Background(t);
  auto self = lobby->handle<GameLobbyUI>();

  // Header: the player and both balances.
  PanelKit::Panel(t, "header", {0, kTop - 130}, {1040, 220});
  Avatar(t, "user_head", {-420, kTop - 130}, 150);
  Label(t, "user_nick", "", {-120, kTop - 96}, {360, 60}, 44, true, Style::kText, TextAnchor::MiddleLeft);
  Label(t, "user_id", "ID: 0", {-120, kTop - 160}, {360, 44}, 30, false, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Image* goldChip = PanelKit::RoundedRect(t, "gold_chip", {250, kTop - 86}, {300, 76}, kInset);
  Icon(goldChip->transform(), "icon", PictureKit::Icon::Coin, {-112, 0}, 56);
  // The value is a child of the panel and merely lies over the chip. The chip covers x 100 to 400,
  // its icon ends at 166 and the label runs from 170 to 390. Moving a chip therefore means moving
  // its label by the same amount.
  Text* gold = Label(t, "gold_value", "0", {280, kTop - 86}, {220, 76}, 40, true, Style::kGold, TextAnchor::MiddleLeft);
  Image* moneyChip = PanelKit::RoundedRect(t, "money_chip", {250, kTop - 176}, {300, 76}, kInset);
  Icon(moneyChip->transform(), "icon", PictureKit::Icon::Dollar, {-112, 0}, 56);
  Text* money =
      Label(t, "money_value", "0.0", {280, kTop - 176}, {220, 76}, 40, true, Style::kMoney, TextAnchor::MiddleLeft);
  (void)gold;
  (void)money;
  Button* settings = IconButton(t, "btn_setting", PictureKit::Icon::Gear, {460, kTop - 130}, 104);
  settings->onClick.AddListener([self] {
    if (GameLobbyUI* l = self.get()) l->OnSetting();
  });

  // Match page.
  GameObject* match = PanelKit::NewCentered(t, "obj_match", {0, 40}, {1080, 1400});
  PageList(match->transform(), "ARENAS", 26);

  // Records page.
  GameObject* record = PanelKit::NewCentered(t, "obj_record", {0, 40}, {1080, 1400});
  ScrollRect* records = PageList(record->transform(), "RECENT MATCHES", 20);
  (void)records;
  // Shares the heading's rectangle but is right-aligned, so heading and rating stand on one line.
  // It starts inactive and takes no space until it is switched on.
  Label(record->transform(), "rating_txt", "", {0, 600}, {960, 70}, Style::kTitleSmall, true, Style::kGold,
        TextAnchor::MiddleRight)
      ->gameObject()
      ->SetActive(false);

  // Shop page: deposit amounts in two columns, then the login bonus.
  GameObject* shop = PanelKit::NewCentered(t, "obj_shop", {0, 40}, {1080, 1400});
  Transform* st = shop->transform();
  Label(st, "heading", "SHOP", {0, 600}, {960, 70}, Style::kTitle, true, Style::kText, TextAnchor::MiddleLeft);
  Label(st, "sub", "Add money to your wallet", {0, 530}, {960, 50}, Style::kBody, false, Style::kTextSecondary,
        TextAnchor::MiddleLeft);
  std::vector<Button*> shopButtons;
  // Fills the grid row by row: the remainder by 2 gives the column and the whole quotient gives
  // the row. Button 3 lands at x 240 and y 360 - 230 = 130, button 4 at x -240 and y -100. The
  // buttons are 200 high, so the rows are 30 apart.
  for (int i = 0; i < 6; ++i) {
    const float x = i % 2 == 0 ? -240.0f : 240.0f;
    const float y = 360.0f - 230.0f * static_cast<float>(i / 2);
    Button* b = PlainButton(st, "btn_shop_" + std::to_string(i), {x, y}, {450, 200}, Style::kPanel);
    Label(b->transform(), "txt_amount", "$0", {90, 0}, {300, 90}, 64, true, Style::kMoney, TextAnchor::MiddleLeft);
    Icon(b->transform(), "icon", PictureKit::Icon::Dollar, {-140, 0}, 100);
    // The place in this list equals the number in the button's name, and the lobby later receives
    // the list in this order.
    shopButtons.push_back(b);
  }
  Button* bonus = PlainButton(st, "btn_login_bonus", {0, -360}, {930, 170}, Style::kPanel);
  Icon(bonus->transform(), "icon", PictureKit::Icon::Coin, {-380, 0}, 110);
  Label(bonus->transform(), "txt_bonus", "DAILY LOGIN BONUS", {40, 22}, {700, 60}, 44, true, Style::kGold,
        TextAnchor::MiddleLeft);
  Label(bonus->transform(), "txt_bonus_sub", "Free gold once a day", {40, -36}, {700, 44}, 30, false,
        Style::kTextSecondary, TextAnchor::MiddleLeft);
  // The button is 930 x 170, so its corner is at 465, 85. A dot of 40 at 440, 64 reaches 460, 84
  // and sits just inside that corner. Like every Pic it takes no raycasts, so a tap on it reaches
  // the button.
  Pic(bonus->transform(), "img_new_tips", PictureKit::Circle(64), {440, 64}, {40, 40}, Style::kHeart);
  bonus->onClick.AddListener([self] {
    if (GameLobbyUI* l = self.get()) l->OnClickLoginBonus();
  });

  // Page tabs.
  GameObject* tabs = PanelKit::NewCentered(t, "page_btn_group", {0, kBottom + 110}, {1040, 160});
  // The group has to exist before the tabs, since each tab is given it on creation. The tabs are
  // 330 wide and 345 apart, which leaves 15 between them.
  ToggleGroup* group = tabs->AddComponent<ToggleGroup>();
  Toggle* tglMatch = PageTab(tabs->transform(), "match_btn", "ARENAS", PictureKit::Icon::Star, {-345, 0}, group);
  Toggle* tglRecord = PageTab(tabs->transform(), "record_btn", "RECORDS", std::nullopt, {0, 0}, group);
  Toggle* tglShop = PageTab(tabs->transform(), "shop_btn", "SHOP", PictureKit::Icon::Dollar, {345, 0}, group);
  // This dot belongs to the panel, not to the shop tab, so its position repeats the tab's centre
  // (345, kBottom + 110) and adds 140, 54 to reach the upper right corner. If the tab bar moves,
  // this line has to move with it.
  Pic(t, "img_tips_tgl", PictureKit::Circle(64), {345 + 140, kBottom + 110 + 54}, {36, 36}, Style::kHeart);
  // The listener passes the new state on, so the lobby's methods have to cope with both `true` and
  // `false` and not treat every call as a selection.
  tglMatch->onValueChanged.AddListener([self](bool on) {
    if (GameLobbyUI* l = self.get()) l->OnSelectedMatch(on);
  });
  tglRecord->onValueChanged.AddListener([self](bool on) {
    if (GameLobbyUI* l = self.get()) l->OnSelectedRecord(on);
  });
  tglShop->onValueChanged.AddListener([self](bool on) {
    if (GameLobbyUI* l = self.get()) l->OnSelectedShop(on);
  });

  lobby->btn_shopItems = shopButtons;
  // The lobby gets recipes instead of finished objects, so no sample card or row has to sit hidden
  // in the panel.
  lobby->match_item_template = RoomItemTemplate();
  lobby->record_item_template = RecordItemTemplate();
  return lobby;
}

// Running the template builds a fresh card under the given parent. The scene argument is unused
// because the parent determines where the card goes. The lambda has no captures, so it does not
// depend on the lobby that holds the template.
ObjectTemplate CompetitionPanelBuilder::RoomItemTemplate() {
  return ObjectTemplate("ArenaRoomItem", [](Scene&, Transform* parent) { return BuildRoomCard(parent); });
}

ObjectTemplate CompetitionPanelBuilder::RecordItemTemplate() {
  return ObjectTemplate("GameRecordItem", [](Scene&, Transform* parent) { return BuildRecordRow(parent); });
}

// --- matching ----------------------------------------------------------------------------------

MatchingUI* CompetitionPanelBuilder::Matching(Transform* panels) {
  // Builds the full-screen waiting page. It has its own background, so what lies behind it is
  // covered, unlike the dialogs, which use Dialog for a veil and a card.
  auto* panel = PanelKit::NewPanel<MatchingUI>(panels, "MatchingUI", LayerType::singleton, CloseType::moveToRight);
  Transform* t = panel->transform();
  PanelKit::Background(t);
  auto self = panel->handle<MatchingUI>();

  Label(t, "title", "", {0, 740}, {1000, 90}, Style::kTitleLarge, true);
  Label(t, "subtitle", "FINDING YOUR RIVAL", {0, 650}, {1000, 50}, Style::kTitleSmall, true, Style::kTextSecondary);

  Image* self_head = Avatar(t, "self_head", {-250, 300}, 280);
  // The nickname is a child of the head, so its y of -200 means 100 on the panel, below the ring
  // that ends at 154. Both heads have a child called "nick"; a lookup has to start at the head,
  // not at the panel.
  Label(self_head->transform(), "nick", "", {0, -200}, {420, 60}, 40, true);
  Label(t, "txt_vs", "VS", {0, 300}, {200, 120}, 96, true, Style::kGold);
  Image* rival_head = Avatar(t, "rival_head", {250, 300}, 280);
  Label(rival_head->transform(), "nick", "", {0, -200}, {420, 60}, 40, true);

  Pic(t, "timer_ring", PictureKit::Ring(256, 18), {0, -160}, {320, 320}, Style::kPrimary);
  Label(t, "timer_txt", "00", {0, -160}, {300, 200}, 140, true);

  // The prize box and the entry box are mirror images at x -230 and 230. Each is 420 wide, so they
  // leave 40 between them. Their icons begin as coins and their values as "0".
  GameObject* win = PanelKit::NewCentered(t, "win_currency", {-230, -450}, {420, 150});
  PanelKit::RoundedRect(win->transform(), "bg", {0, 0}, {420, 150}, kInset);
  Label(win->transform(), "caption", "WIN", {0, 44}, {380, 40}, 28, true, Style::kTextSecondary);
  Icon(win->transform(), "win_currency_img", PictureKit::Icon::Coin, {-110, -22}, 64);
  Label(win->transform(), "win_currency_txt", "0", {40, -22}, {220, 70}, 52, true, Style::kText, TextAnchor::MiddleLeft);

  GameObject* cost = PanelKit::NewCentered(t, "cost_des", {230, -450}, {420, 150});
  PanelKit::RoundedRect(cost->transform(), "bg", {0, 0}, {420, 150}, kInset);
  Label(cost->transform(), "caption", "ENTRY", {0, 44}, {380, 40}, 28, true, Style::kTextSecondary);
  Icon(cost->transform(), "icon_img", PictureKit::Icon::Coin, {-110, -22}, 64);
  Label(cost->transform(), "value_txt", "0", {40, -22}, {220, 70}, 52, true, Style::kText, TextAnchor::MiddleLeft);

  Button* startNow = Primary(t, "btn_start_now", "START NOW", {0, -740}, {640, 130});
  startNow->onClick.AddListener([self] {
    if (MatchingUI* m = self.get()) m->OnStartNow();
  });
  Button* back = IconButton(t, "btn_back", PictureKit::Icon::BackArrow, {-440, 800}, 112);
  PanelKit::OnClick(back, [self] {
    if (MatchingUI* m = self.get()) m->ExitMatching();
  });
  // Besides the click listeners, the panel gets pointers to both buttons, so MatchingUI can reach
  // them without a lookup by name.
  panel->btn_back = back;
  panel->btn_start_now = startNow;
  return panel;
}

// --- result and settlement -------------------------------------------------------------------

GameCompleteUI* CompetitionPanelBuilder::GameComplete(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<GameCompleteUI>(panels, "GameCompleteUI", LayerType::singleton, CloseType::moveToRight);
  Transform* t = panel->transform();
  Dialog(t, {900, 1180}, {0, 20});
  auto self = panel->handle<GameCompleteUI>();
  Label(t, "txt_title", "RESULT", {0, 490}, {800, 90}, Style::kTitleLarge, true);
  Label(t, "txt_sub", "Your score goes to the game server", {0, 420}, {800, 44}, Style::kBody, false,
        Style::kTextSecondary);
  // `caption` is the text the player reads, while `value` is the object name of the number label.
  // The same name with "row_" or "cap_" in front names the row's background and caption, so it
  // must be unique in the table.
  struct Row {
    const char* caption;
    const char* value;
  };
  const Row rows[] = {{"Knives", "knife_score_value"},
                      {"Time bonus", "time_score_value"},
                      {"Lives bonus", "lives_score_value"},
                      {"Combo bonus", "combo_score_value"}};
  // The rows land at 300, 170, 40 and -90, and y leaves the loop at -220. The divider then goes to
  // -180 and the total to -260, so both follow the table's length. A fifth row would put the total
  // at -390, its label reaching down to -440, over the SUBMIT button whose upper edge is at -405.
  float y = 300;
  for (const Row& r : rows) {
    PanelKit::RoundedRect(t, std::string("row_") + r.value, {0, y}, {780, 110}, kInset);
    Label(t, std::string("cap_") + r.value, r.caption, {-170, y}, {400, 60}, 38, false, Style::kTextSecondary,
          TextAnchor::MiddleLeft);
    Label(t, r.value, "0", {200, y}, {300, 70}, 48, true, Style::kText, TextAnchor::MiddleRight);
    y -= 130;
  }
  PanelKit::RoundedRect(t, "divider", {0, y + 40}, {780, 4}, Style::kTextSecondary);
  Label(t, "cap_total", "TOTAL", {-170, y - 40}, {400, 80}, 48, true, Style::kText, TextAnchor::MiddleLeft);
  Label(t, "finall_score_value", "0", {200, y - 40}, {300, 100}, 80, true, Style::kGold, TextAnchor::MiddleRight);
  Button* submit = Primary(t, "btn_submit", "SUBMIT", {0, -470}, {640, 130});
  submit->onClick.AddListener([self] {
    if (GameCompleteUI* p = self.get()) p->OnSubmitScore();
  });
  return panel;
}

PracticeResultUI* CompetitionPanelBuilder::PracticeResult(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<PracticeResultUI>(panels, "PracticeResultUI", LayerType::singleton, CloseType::moveToRight);
  Transform* t = panel->transform();
  Dialog(t, {880, 960}, {0, 0});
  auto self = panel->handle<PracticeResultUI>();
  // Label takes a plain string, so the translation is looked up once, while the panel is being
  // built, and the label keeps that text.
  Label(t, "caption", LocalizedText("string_practice_title"), {0, 380}, {800, 50}, Style::kBody, true,
        Style::kTextSecondary);
  Label(t, "title", "", {0, 300}, {800, 90}, Style::kTitle, true);
  Label(t, "score_value", "0", {0, 150}, {800, 150}, 120, true, Style::kGold);
  // The "new best" line is created visible; PracticeResultUI has to hide it for a run that did not
  // beat the record.
  Label(t, "new_best", LocalizedText("string_practice_new_best"), {0, 30}, {800, 60}, Style::kTitleSmall, true,
        Style::kMoney);
  Label(t, "best_value", "", {0, -50}, {800, 50}, Style::kBody, false, Style::kTextSecondary);
  Button* again = Primary(t, "btn_again", LocalizedText("string_practice_again"), {0, -210}, {640, 130});
  Button* home = PlainButton(t, "btn_home", {0, -360}, {640, 120}, kInset);
  Label(home->transform(), "txt_btn_text", LocalizedText("string_practice_home"), {0, 0}, {620, 110}, Style::kTitleSmall,
        true);
  again->onClick.AddListener([self] {
    if (PracticeResultUI* p = self.get()) p->OnPlayAgain();
  });
  home->onClick.AddListener([self] {
    if (PracticeResultUI* p = self.get()) p->OnHome();
  });
  return panel;
}

SettlementUI* CompetitionPanelBuilder::Settlement(Transform* panels) {
  // Builds the final result page. Headlines, cards and entry fee are laid out for every outcome at
  // once, and SettlementUI has to decide what is shown.
  auto* panel = PanelKit::NewPanel<SettlementUI>(panels, "SettlementUI", LayerType::singleton, CloseType::moveToRight);
  Transform* t = panel->transform();
  PanelKit::Background(t);
  auto self = panel->handle<SettlementUI>();

  // The three headlines.
  GameObject* first = PanelKit::NewCentered(t, "1st", {0, 690}, {1000, 260});
  // The groups "1st", "2nd" and "waiting" share one position and size and are all active after
  // building, so they would overlap unless two of them are hidden. Several children have the same
  // names in each group, so look them up from the group.
  Label(first->transform(), "txt_title", "YOU WIN!", {0, 60}, {1000, 120}, 104, true, Style::kGold);
  Icon(first->transform(), "currency_icon", PictureKit::Icon::Coin, {-90, -70}, 80);
  Label(first->transform(), "currency_value", "0", {110, -70}, {300, 90}, 72, true, Style::kText, TextAnchor::MiddleLeft);
  GameObject* second = PanelKit::NewCentered(t, "2nd", {0, 690}, {1000, 260});
  Label(second->transform(), "txt_title", "YOU LOST", {0, 60}, {1000, 120}, 104, true, Style::kHeart);
  Label(second->transform(), "txt_sub", "Your rival threw better this time", {0, -60}, {1000, 60}, Style::kTitleSmall,
        false, Style::kTextSecondary);
  GameObject* waiting = PanelKit::NewCentered(t, "waiting", {0, 690}, {1000, 260});
  Label(waiting->transform(), "txt_title", "WAITING FOR RIVAL", {0, 60}, {1000, 110}, 80, true, kPending);
  // The three parts form one line: the right-aligned word ends at -50, the coin covers -50 to 30
  // and the left-aligned amount starts at 40.
  Label(waiting->transform(), "txt_prize", "PRIZE", {-150, -70}, {200, 60}, Style::kTitleSmall, true,
        Style::kTextSecondary, TextAnchor::MiddleRight);
  Icon(waiting->transform(), "currency_icon", PictureKit::Icon::Coin, {-10, -70}, 80);
  Label(waiting->transform(), "currency_value", "0", {190, -70}, {300, 90}, 72, true, Style::kText,
        TextAnchor::MiddleLeft);

  // First place.
  PanelKit::Panel(t, "first_card", {0, 250}, {900, 420});
  // The contents of both place cards are children of the panel, drawn over the card, with
  // positions counted from the panel's centre. Moving a card from y 250 does not take its badge,
  // head and texts along.
  Label(t, "first_badge", "1ST", {-330, 390}, {160, 80}, 56, true, Style::kGold);
  Avatar(t, "1st_head", {-230, 210}, 220);
  Label(t, "1st_nick", "", {150, 270}, {460, 70}, 48, true, Style::kText, TextAnchor::MiddleLeft);
  Label(t, "1st_score_cap", "SCORE", {150, 190}, {460, 44}, 30, true, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Label(t, "1st_score", "0", {150, 120}, {460, 90}, 80, true, Style::kGold, TextAnchor::MiddleLeft);

  // Second place.
  PanelKit::Panel(t, "second_card", {0, -170}, {900, 320}, Style::kPanel);
  Label(t, "second_badge", "2ND", {-330, -60}, {160, 70}, 44, true, kSilver);
  Avatar(t, "2nd_head", {-230, -200}, 160);
  Label(t, "2nd_nick", "", {150, -140}, {460, 60}, 40, true, Style::kText, TextAnchor::MiddleLeft);
  Label(t, "2nd_score_cap", "SCORE", {150, -200}, {460, 40}, 28, true, Style::kTextSecondary, TextAnchor::MiddleLeft);
  Label(t, "2nd_score", "0", {150, -258}, {460, 70}, 60, true, kSilver, TextAnchor::MiddleLeft);

  // Group and child names ("cost_des", "caption", "icon_img", "value_txt") are the same as for the
  // entry fee in Matching, though the layout differs. Keep the two in step when renaming.
  GameObject* cost = PanelKit::NewCentered(t, "cost_des", {0, -430}, {600, 80});
  Label(cost->transform(), "caption", "ENTRY", {-120, 0}, {200, 60}, 32, true, Style::kTextSecondary,
        TextAnchor::MiddleRight);
  Icon(cost->transform(), "icon_img", PictureKit::Icon::Coin, {20, 0}, 56);
  Label(cost->transform(), "value_txt", "0", {160, 0}, {220, 60}, 44, true, Style::kText, TextAnchor::MiddleLeft);
  Label(t, "date_txt", "", {0, -520}, {800, 44}, 30, false, Style::kTextSecondary);
  Label(t, "level_id_txt", "", {0, -570}, {800, 44}, 30, false, Style::kTextSecondary);

  Button* next = Primary(t, "btn_next", "CONTINUE", {0, -740}, {640, 130});
  next->onClick.AddListener([self] {
    if (SettlementUI* p = self.get()) p->OnNext();
  });
  return panel;
}

// --- dialogs -----------------------------------------------------------------------------------

BalanceNotEnoughUI* CompetitionPanelBuilder::BalanceNotEnough(Transform* panels) {
  // One dialog serves both currencies. The groups "obj_chips" and "obj_money" lie on the same spot
  // with the same layout, and both are active after building, so one has to be hidden before the
  // dialog makes sense. The buttons are outside the groups and shared.
  auto* panel = PanelKit::NewPanel<BalanceNotEnoughUI>(panels, "BalanceNotEnoughUI", LayerType::mutipleTop,
                                                       CloseType::moveToRight);
  Transform* t = panel->transform();
  Dialog(t, {880, 760});
  auto self = panel->handle<BalanceNotEnoughUI>();
  GameObject* chips = PanelKit::NewCentered(t, "obj_chips", {0, 100}, {800, 400});
  Icon(chips->transform(), "icon", PictureKit::Icon::Coin, {0, 120}, 150);
  Label(chips->transform(), "txt_title", "NOT ENOUGH GOLD", {0, -10}, {800, 70}, Style::kTitle, true, Style::kGold);
  PanelKit::Body(chips->transform(), "txt_body", "Your gold does not cover this entry fee.", {0, -90}, {760, 90});
  GameObject* money = PanelKit::NewCentered(t, "obj_money", {0, 100}, {800, 400});
  Icon(money->transform(), "icon", PictureKit::Icon::Dollar, {0, 120}, 150);
  Label(money->transform(), "txt_title", "NOT ENOUGH MONEY", {0, -10}, {800, 70}, Style::kTitle, true, Style::kMoney);
  PanelKit::Body(money->transform(), "txt_body", "Your money does not cover this entry fee.", {0, -90}, {760, 90});
  Button* confirm = Primary(t, "btn_confirm", "GO TO SHOP", {0, -250}, {600, 130});
  PanelKit::OnClick(confirm, [self] {
    if (BalanceNotEnoughUI* p = self.get()) p->OnConfirmClick();
  });
  // The card's corner is at 440, 380 and the disc has a radius of 48, so at 380, 320 it stays 12
  // inside both edges. A different card size needs a new position here.
  Button* close = IconButton(t, "btn_close", PictureKit::Icon::Close, {380, 320}, 96);
  PanelKit::OnClick(close, [self] {
    if (BalanceNotEnoughUI* p = self.get()) p->CloseUI();
  });
  return panel;
}

LoginBonusUI* CompetitionPanelBuilder::LoginBonus(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<LoginBonusUI>(panels, "LoginBonusUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  Dialog(t, {860, 760});
  auto self = panel->handle<LoginBonusUI>();
  Label(t, "txt_title", "LOGIN BONUS", {0, 280}, {800, 80}, Style::kTitle, true);
  Icon(t, "icon", PictureKit::Icon::Coin, {0, 100}, 200);
  // "+0" stands in until the real amount is set.
  Label(t, "Text_Desc", "+0", {0, -80}, {800, 120}, 96, true, Style::kGold);
  PanelKit::Body(t, "txt_body", "Come back tomorrow for more gold.", {0, -170}, {760, 60});
  Button* ok = Primary(t, "btn_confirm", "COLLECT", {0, -280}, {560, 130});
  // COLLECT just closes the panel; this handler does not credit any gold, so the amount shown must
  // have been settled elsewhere.
  PanelKit::OnClick(ok, [self] {
    if (LoginBonusUI* p = self.get()) p->CloseUI();
  });
  return panel;
}

GameGuideUI* CompetitionPanelBuilder::GameGuide(Transform* panels) {
  auto* panel = PanelKit::NewPanel<GameGuideUI>(panels, "GameGuideUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  Dialog(t, {900, 1000});
  auto self = panel->handle<GameGuideUI>();
  Label(t, "txt_title", "HOW TO PLAY", {0, 400}, {800, 80}, Style::kTitle, true);
  // The help lines are listed in reading order. All stars are named "dot" and all texts
  // "txt_line", so a lookup by name cannot tell them apart.
  const char* lines[] = {"Tap to throw a knife into the wheel.", "Do not hit a knife that is already stuck.",
                         "Bombs cost a life too.", "Clear every stage before the clock runs out.",
                         "Your rival plays the very same wheels."};
  // The five lines land at 250, 140, 30, -80 and -190. A sixth would be at -300 and reach down to
  // -330, into the button whose upper edge is at -315, so adding one needs a smaller step or a
  // taller card.
  float y = 250;
  for (const char* line : lines) {
    Icon(t, "dot", PictureKit::Icon::Star, {-370, y}, 44, Style::kGold);
    Label(t, "txt_line", line, {40, y}, {760, 60}, Style::kBody, false, Style::kText, TextAnchor::MiddleLeft);
    y -= 110;
  }
  Button* ok = Primary(t, "btn_confirm", "GOT IT", {0, -380}, {560, 130});
  PanelKit::OnClick(ok, [self] {
    if (GameGuideUI* p = self.get()) p->CloseUI();
  });
  return panel;
}

}  // namespace bd
