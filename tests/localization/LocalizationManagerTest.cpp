/*
 * Checks how a key becomes shown text through a LocalizationManager living on a scene object.
 * Tests that need a table write one under a temporary asset root, add the component and then run
 * one frame, because the table is read only when the component starts. A key without usable text
 * comes back as itself, so seeing the key again means that nothing was found. The one exception is
 * "country_code", which is answered from the login held by the APIManager and needs no table.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "sdk/SdkTestSupport.h"
#include "ui/LocalizationDefine.h"
#include "ui/LocalizationManager.h"

namespace bd {
namespace {

using test::LogCapture;
using test::SdkEnvironment;
using test::TempDir;

// Each entry isolates one lookup rule: empty text, null text, a repeated id, and an id that
// differs from a tested key only by case.
const char* kTable = R"({"Language":[
  {"id":"greeting","America":"Hello","England":"Hullo","Brp":"Olá","Ger":"Hallo"},
  {"id":"only_england","America":"","England":"Cheerio","Brp":"","Ger":""},
  {"id":"null_text","America":null},
  {"id":"twice","America":"first"},
  {"id":"twice","America":"second"},
  {"id":"Case","America":"upper"}
]})";

// The resource root is static state shared by the whole process, so each test points it at its own
// directory and TearDown puts the real one back for whatever runs next.
class LocalizationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Resources::SetRoot(assets.path.string()); }
  void TearDown() override {
    // Two levels up from the fixtures folder, then into assets: /r/tests/fixtures gives /r/assets.
    engine::Resources::SetRoot((test::fs::path(BD_TEST_FIXTURES).parent_path().parent_path() / "assets").string());
  }

  void WriteTable(const std::string& text) {
    test::fs::create_directories(assets.path / "json");
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a caller lets the manager read it. Writing again replaces the earlier table.
    std::ofstream(assets.File("json/Localization.json")) << text;
  }
  LocalizationManager* Make(SdkEnvironment& env) {
    return env.Active().CreateObject("Localization")->AddComponent<LocalizationManager>();
  }
  TempDir assets;
};

TEST_F(LocalizationManagerTest, LooksUpTheAmericaColumnOnceStarted) {
  WriteTable(kTable);
  SdkEnvironment env;
  LocalizationManager* m = Make(env);
  EXPECT_EQ(m->Language, Language::America);
  EXPECT_EQ(m->GetTextWithKey("greeting"), "greeting");  // not loaded before it starts
  env.Frame();
  ASSERT_NE(m->m_LanguageData, nullptr);
  // Six counts both "twice" entries: loading keeps duplicates, and the lookup decides between
  // them.
  EXPECT_EQ(m->m_LanguageData->Language.size(), 6u);

  struct Case {
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"greeting", "Hello"},
      {"only_england", "only_england"},  // an empty America text gives the key, even with England set
      {"null_text", "null_text"},
      {"twice", "first"},                // the first entry in file order wins
      {"missing", "missing"},
      {"case", "case"},                  // exact, case-sensitive match
      {"Case", "upper"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(m->GetTextWithKey(c.key), c.text) << c.key;
}

TEST_F(LocalizationManagerTest, MissingResourceLogsAndAnswersKeys) {
  SdkEnvironment env;
  // Must exist before the frame below, since the failed load is logged during that frame.
  LogCapture log;
  LocalizationManager* m = Make(env);
  env.Frame();
  EXPECT_EQ(m->m_LanguageData, nullptr);
  bool logged = false;
  for (auto& l : log.lines) logged |= l.level == engine::LogLevel::Info && l.text == "json/Localization 资源读取失败！";
  EXPECT_TRUE(logged);
  EXPECT_EQ(m->GetTextWithKey("greeting"), "greeting");
}

TEST_F(LocalizationManagerTest, AnUnreadableTableIsTreatedAsMissing) {
  // The text breaks off inside the first entry, so the file exists but cannot be parsed.
  WriteTable("{\"Language\": [ {\"id\": ");
  SdkEnvironment env;
  LocalizationManager* m = Make(env);
  env.Frame();
  EXPECT_EQ(m->m_LanguageData, nullptr);
  EXPECT_EQ(m->GetTextWithKey("greeting"), "greeting");
}

TEST_F(LocalizationManagerTest, ASecondLoadKeepsTheFirstTable) {
  WriteTable(kTable);
  SdkEnvironment env;
  LocalizationManager* m = Make(env);
  env.Frame();
  // The new file is valid, so a real reload would turn the answer into "Changed". Getting "Hello"
  // shows that LoadCfg left the loaded table alone.
  WriteTable(R"({"Language":[{"id":"greeting","America":"Changed"}]})");
  m->LoadCfg();
  EXPECT_EQ(m->GetTextWithKey("greeting"), "Hello");
}

TEST_F(LocalizationManagerTest, CountryCodeComesFromTheLoginWithOrWithoutATable) {
  SdkEnvironment env;
  LocalizationManager* m = Make(env);
  EXPECT_EQ(m->GetTextWithKey("country_code"), "country_code");  // no game-server client, no login
  APIManager* api = env.Active().CreateObject("APIManager")->AddComponent<APIManager>();
  env.Frame();
  EXPECT_EQ(m->GetTextWithKey("country_code"), "country_code");  // nobody logged in yet
  auto login = std::make_shared<LoginResponce>();
  login->country_code = 1;
  api->playerData.loginData = login;
  EXPECT_EQ(m->m_LanguageData, nullptr);
  EXPECT_EQ(m->GetTextWithKey("country_code"), "+1");
  // The test and the manager's player data share this login object, so the change needs no new
  // assignment. Getting "+63" after "+1" shows that the code is read on each lookup and not
  // cached.
  login->country_code = 63;
  EXPECT_EQ(m->GetTextWithKey("country_code"), "+63");
}

TEST_F(LocalizationManagerTest, CountryCodeWinsOverATableEntry) {
  // A plain table lookup would answer "from table", so "+44" shows that the login is consulted
  // first.
  WriteTable(R"({"Language":[{"id":"country_code","America":"from table"}]})");
  SdkEnvironment env;
  LocalizationManager* m = Make(env);
  APIManager* api = env.Active().CreateObject("APIManager")->AddComponent<APIManager>();
  env.Frame();
  auto login = std::make_shared<LoginResponce>();
  login->country_code = 44;
  api->playerData.loginData = login;
  EXPECT_EQ(m->GetTextWithKey("country_code"), "+44");
}

TEST_F(LocalizationManagerTest, ADuplicateManagerDestroysItself) {
  SdkEnvironment env;
  LocalizationManager* first = LocalizationManager::EnsureInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LocalizationManager::EnsureInstance(), first);
  env.Active().CreateObject("Second")->AddComponent<LocalizationManager>();
  env.Frame();
  EXPECT_EQ(LocalizationManager::Instance, first);
  // The whole scene object is gone, not just its component, while the first instance stays
  // registered.
  EXPECT_EQ(env.Active().Find("Second"), nullptr);
}

// The table that ships with the app.
TEST(ShippedLocalizationTest, TheLocationPromptHasEnglishTexts) {
  // This test does not use the fixture, so it sets the root itself. It is the same folder the
  // fixture's TearDown restores, so nothing has to be undone.
  engine::Resources::SetRoot((test::fs::path(BD_TEST_FIXTURES).parent_path().parent_path() / "assets").string());
  SdkEnvironment env;
  LocalizationManager* m = env.Active().CreateObject("Localization")->AddComponent<LocalizationManager>();
  env.Frame();
  ASSERT_NE(m->m_LanguageData, nullptr);
  for (const char* key : {LocalizationDefine::string_location_msgbox_title, LocalizationDefine::string_location_msgbox_content}) {
    std::string text = m->GetTextWithKey(key);
    // A missing or empty entry would return the key, so this comparison is the one that detects an
    // absent text.
    EXPECT_NE(text, key);
    EXPECT_FALSE(text.empty());
    // The unsigned type matters: where char is signed, a byte such as 0xC3 would be negative and
    // pass as less than 0x80.
    for (unsigned char ch : text) EXPECT_LT(ch, 0x80) << key << ": the shown column is plain English";
  }
  EXPECT_EQ(m->GetTextWithKey(LocalizationDefine::string_location_msgbox_title), "Location Required");
  // Every entry has a key of its own and a text to show.
  std::set<std::string> ids;
  for (const LanguageItem& item : m->m_LanguageData->Language) {
    // insert reports false for an id already in the set. Since the first entry wins a lookup, the
    // text of a later duplicate could never be shown.
    EXPECT_TRUE(ids.insert(item.id).second) << "duplicate " << item.id;
    EXPECT_FALSE(item.America.empty()) << item.id;
  }
}

}  // namespace
}  // namespace bd
