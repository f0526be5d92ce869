/*
 * Turns three JSON documents, the level table, the wheels and the knife, into one GameDesign
 * value. Load fetches and parses the texts; FromJson reads them through small helpers that leave
 * the default in place for a missing optional field and add a line to the shared error list for a
 * problem, then carry on. Rotation programs are read before the wheels, because a wheel may name a
 * program and takes a copy of it. Checks across tables, such as enough wheels for the longest
 * level, come after the lists are filled.
 */
#include "scenes/GameDesign.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/platform/Resources.h"
#include "engine/tween/Ease.h"

namespace bd {

using nlohmann::json;
using namespace engine;

namespace {

struct NamedEase {
  const char* name;
  Ease ease;
};
// The ease names a design file may use, matched exactly, including case. The array size must equal
// the number of rows: a larger one would leave rows with a null name, which the string comparison
// in ParseCurve cannot take.
constexpr std::array<NamedEase, 19> kEases{{
    {"Linear", Ease::Linear},       {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},       {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine}, {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack}, {"InBounce", Ease::InBounce},     {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce}, {"OutElastic", Ease::OutElastic}, {"InExpo", Ease::InExpo},
    {"OutExpo", Ease::OutExpo},
}};

// An ease as key frames: samples with their slopes, so the curve follows the ease closely.
AnimationCurve CurveOfEase(Ease e) {
  if (e == Ease::Linear) return AnimationCurve::Linear(0, 0, 1, 1);
  constexpr int kKeys = 33;
  constexpr float h = 1e-3f;
  std::vector<Keyframe> keys;
  for (int i = 0; i < kKeys; ++i) {
    float t = static_cast<float>(i) / (kKeys - 1);
    // The slope is the rise between two points h to either side of the key. At the ends the clamp
    // drops the point outside 0..1, so the first key uses 0 and 0.001, and b - a never becomes
    // zero.
    float a = std::max(0.0f, t - h), b = std::min(1.0f, t + h);
    float slope = (Evaluate(e, b) - Evaluate(e, a)) / (b - a);
    keys.push_back({t, Evaluate(e, t), slope, slope});
  }
  // Pins both ends, since an ease formula may come out slightly off there and the curve has to
  // start and land exactly.
  keys.front().value = 0;
  keys.back().value = 1;
  return AnimationCurve(std::move(keys));
}

// Returns true only when out was written. A missing key is no error and keeps the caller's
// default; a value of another type is reported and keeps it too. The number is converted to T, so
// 7.9 read into an int becomes 7.
template <class T>
bool ReadNumber(const json& obj, const char* key, T& out, const std::string& where, std::vector<std::string>& errors) {
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  if (!it->is_number()) {
    errors.push_back(where + ": \"" + key + "\" is not a number");
    return false;
  }
  out = it->get<T>();
  return true;
}

bool ReadVec2(const json& obj, const char* key, Vec2& out, std::vector<std::string>& errors) {
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
    errors.push_back(std::string("GameLevels: \"") + key + "\" is not [x, y]");
    return false;
  }
  out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
  return true;
}

// ParseColor writes out only on success, so after a bad text the default colour remains.
void ReadColor(const json& obj, const char* key, Color& out, const std::string& where, std::vector<std::string>& errors) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (!it->is_string() || !GameDesign::ParseColor(it->get<std::string>(), out))
    errors.push_back(where + ": \"" + key + "\" is not a colour like \"#A0683A\"");
}

// Appends the steps to out. A list or step of the wrong shape ends the reading with false, and
// earlier steps may then already be in out, so callers drop it. Wrong values inside a step are
// reported without ending the reading.
bool ReadProgram(const json& steps, HardLevel& out, const std::string& where, std::vector<std::string>& errors) {
  if (!steps.is_array()) {
    errors.push_back(where + ": a rotation program is a list of steps");
    return false;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    const json& s = steps[i];
    std::string at = where + " step " + std::to_string(i);
    if (!s.is_object()) {
      errors.push_back(at + ": not an object");
      return false;
    }
    RotationVariation v;
    ReadNumber(s, "time", v.time, at, errors);
    ReadNumber(s, "z", v.z, at, errors);
    if (v.time <= 0) errors.push_back(at + ": \"time\" must be above 0");
    if (auto c = s.find("curve"); c != s.end()) {
      std::string err;
      if (!GameDesign::ParseCurve(*c, v.curve, err)) errors.push_back(at + ": " + err);
    }
    out.rotationConfig.push_back(std::move(v));
  }
  return true;
}

GameDesign::Wheel ReadWheel(const json& w, const std::map<std::string, HardLevel>& programs, const std::string& where,
                            std::vector<std::string>& errors) {
  GameDesign::Wheel out;
  if (!w.is_object()) {
    errors.push_back(where + ": not an object");
    return out;
  }
  if (auto n = w.find("name"); n != w.end() && n->is_string()) out.name = n->get<std::string>();
  // Read second, so "Bossname" wins when both names are present.
  if (auto n = w.find("Bossname"); n != w.end() && n->is_string()) out.name = n->get<std::string>();
  std::string at = where + (out.name.empty() ? "" : " (" + out.name + ")");
  ReadNumber(w, "totalKnife", out.totalKnife, at, errors);
  if (out.totalKnife < 1) errors.push_back(at + ": \"totalKnife\" must be at least 1");
  if (auto look = w.find("look"); look != w.end() && look->is_object()) {
    ReadColor(*look, "wood", out.look.wood, at, errors);
    ReadColor(*look, "woodDark", out.look.woodDark, at, errors);
    ReadColor(*look, "ring", out.look.ring, at, errors);
    ReadColor(*look, "rim", out.look.rim, at, errors);
    ReadNumber(*look, "rings", out.look.rings, at, errors);
    ReadNumber(*look, "grain", out.look.grain, at, errors);
    if (auto f = look->find("face"); f != look->end() && f->is_boolean()) out.look.face = f->get<bool>();
  }
  // A list may mix names of shared programs with programs written out in place. A shared one is
  // copied, so each wheel owns its steps; an unknown name is reported and left out.
  if (auto hc = w.find("levelHardConfig"); hc != w.end()) {
    if (!hc->is_array()) errors.push_back(at + ": \"levelHardConfig\" is not a list");
    else
      for (const json& p : *hc) {
        if (p.is_string()) {
          auto it = programs.find(p.get<std::string>());
          if (it == programs.end()) errors.push_back(at + ": no rotation program \"" + p.get<std::string>() + "\"");
          else out.levelHardConfig.push_back(it->second);
        } else {
          HardLevel inline_;
          if (ReadProgram(p, inline_, at, errors)) out.levelHardConfig.push_back(std::move(inline_));
        }
      }
  }
  if (auto kc = w.find("levelKnifeConfig"); kc != w.end()) {
    if (!kc->is_array()) errors.push_back(at + ": \"levelKnifeConfig\" is not a list");
    else
      for (const json& layout : *kc) {
        LevelVariation v;
        if (!layout.is_array()) {
          errors.push_back(at + ": a knife layout is a list of angles");
          continue;
        }
        // A bad angle is dropped and the rest of the layout stays. Only a JSON integer counts as
        // whole, so 90.0 is refused, and so is 360, the same direction as 0.
        for (const json& a : layout) {
          if (!a.is_number_integer()) {
            errors.push_back(at + ": knife angles are whole degrees");
            continue;
          }
          int deg = a.get<int>();
          if (deg < 0 || deg > 359) errors.push_back(at + ": knife angle " + std::to_string(deg) + " is outside 0..359");
          else v.KnifeAngles.push_back(deg);
        }
        out.levelKnifeConfig.push_back(std::move(v));
      }
  }
  return out;
}

// Returns an object in every case, empty on failure, so FromJson can look up keys at once. The
// lists it requires are then reported as missing too.
json ParseResource(const char* path, std::vector<std::string>& errors) {
  auto text = Resources::LoadText(path);
  if (!text) {
    errors.push_back(std::string(path) + ": missing");
    return json::object();
  }
  // The false turns off exceptions: bad JSON comes back as a discarded value, which the next line
  // tests.
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    errors.push_back(std::string(path) + ": not a JSON object");
    return json::object();
  }
  return j;
}

}  // namespace

bool GameDesign::ParseColor(const std::string& text, Color& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  uint32_t v = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    else return false;
    v = v * 16 + d;
  }
  // With alpha, the last two digits are split off: "#A0683A80" gives v = 0xA0683A80, so the colour
  // is 0xA0683A and the alpha 128 / 255, about 0.5.
  if (text.size() == 7) out = Color::Hex(v);
  else out = Color::Hex(v >> 8, static_cast<float>(v & 0xFF) / 255.0f);
  return true;
}

// Text is taken as an ease name, a list as key frames. out is written only on success, error only
// on failure.
bool GameDesign::ParseCurve(const json& j, AnimationCurve& out, std::string& error) {
  if (j.is_string()) {
    const std::string name = j.get<std::string>();
    for (const NamedEase& e : kEases)
      if (name == e.name) {
        out = CurveOfEase(e.ease);
        return true;
      }
    error = "unknown ease \"" + name + "\"";
    return false;
  }
  if (j.is_array()) {
    AnimationCurve c = AnimationCurve::FromJson(j);
    if (c.keys().size() < 2) {
      error = "a key-frame curve needs at least two keys";
      return false;
    }
    out = std::move(c);
    return true;
  }
  error = "a curve is an ease name or a list of key frames";
  return false;
}

GameDesign GameDesign::FromJson(const json& levels, const json& wheels, const json& knife,
                                std::vector<std::string>& errors) {
  GameDesign d;
  // Level table and layout.
  if (auto ls = levels.find("LevelStages"); ls != levels.end() && ls->is_array()) {
    // Messages count rows from 1 as they stand in the file. A skipped row moves the later ones
    // forward in LevelStages.
    for (size_t i = 0; i < ls->size(); ++i) {
      LevelData row;
      const json& r = (*ls)[i];
      std::string at = "GameLevels: level " + std::to_string(i + 1);
      if (!r.is_object()) {
        errors.push_back(at + ": not an object");
        continue;
      }
      ReadNumber(r, "totalStage", row.totalStage, at, errors);
      ReadNumber(r, "totalLife", row.totalLife, at, errors);
      if (row.totalStage < 1 || row.totalLife < 1) errors.push_back(at + ": stages and lives must be at least 1");
      d.LevelStages.push_back(row);
    }
  } else {
    errors.push_back("GameLevels: \"LevelStages\" missing");
  }
  // Guarantees at least one level, with default values, even after a missing or unusable table.
  if (d.LevelStages.empty()) d.LevelStages.push_back(LevelData{});
  if (auto bl = levels.find("bossLevelConfig"); bl != levels.end() && bl->is_array())
    for (const json& r : *bl) {
      BossLevelConfig row;
      if (!r.is_object()) continue;
      ReadNumber(r, "miniLevel", row.miniLevel, "GameLevels: boss row", errors);
      ReadNumber(r, "maxLevel", row.maxLevel, "GameLevels: boss row", errors);
      ReadNumber(r, "bossSelect", row.bossSelect, "GameLevels: boss row", errors);
      d.bossLevelConfig.push_back(row);
    }
  ReadNumber(levels, "circleWidthByScreen", d.circleWidthByScreen, "GameLevels", errors);
  ReadNumber(levels, "cameraOrthographicSize", d.cameraOrthographicSize, "GameLevels", errors);
  ReadVec2(levels, "circleSpawnPoint", d.circleSpawnPoint, errors);
  ReadVec2(levels, "KnifeSpawnPoint", d.KnifeSpawnPoint, errors);
  ReadNumber(levels, "gravity", d.gravity, "GameLevels", errors);
  ReadNumber(levels, "physicsStep", d.physicsStep, "GameLevels", errors);
  // A step of zero or less could not advance time, and the upper limit keeps the simulation at 20
  // steps a second or more. Outside the range the default of 1/60 is put back.
  if (d.physicsStep <= 0 || d.physicsStep > 0.05f) {
    errors.push_back("GameLevels: \"physicsStep\" must be in (0, 0.05]");
    d.physicsStep = 1.0f / 60.0f;
  }

  // Wheels.
  std::map<std::string, HardLevel> programs;
  if (auto rp = wheels.find("rotationPrograms"); rp != wheels.end() && rp->is_object())
    for (auto it = rp->begin(); it != rp->end(); ++it) {
      HardLevel p;
      if (ReadProgram(it.value(), p, "Wheels: program \"" + it.key() + "\"", errors)) programs[it.key()] = std::move(p);
    }
  // Shared by the three wheel lists. It looks names up in programs, so it must run after the loop
  // above has filled that map.
  auto readList = [&](const char* key, std::vector<Wheel>& out) {
    auto it = wheels.find(key);
    if (it == wheels.end() || !it->is_array()) {
      errors.push_back(std::string("Wheels: \"") + key + "\" missing");
      return;
    }
    for (size_t i = 0; i < it->size(); ++i)
      out.push_back(ReadWheel((*it)[i], programs, std::string("Wheels: ") + key + " " + std::to_string(i), errors));
  };
  readList("circleTemplates", d.circleTemplates);
  readList("BossTemplates", d.BossTemplates);
  readList("BossConfigTemplates", d.BossConfigTemplates);
  // These wheels show a face whatever their look says. BossConfigTemplates keep their own setting
  // here; GamePrefabs::Wheel adds the face to a wheel built as a boss.
  for (Wheel& w : d.BossTemplates) w.look.face = true;
  int maxStage = 0;
  for (const LevelData& l : d.LevelStages) maxStage = std::max(maxStage, l.totalStage);
  // A level needs one normal wheel fewer than it has stages: 5 stages need 4. The cast matters:
  // with maxStage 0 the right side is -1, which an unsigned comparison would turn into a huge
  // number.
  if (static_cast<int>(d.circleTemplates.size()) < maxStage - 1)
    errors.push_back("Wheels: " + std::to_string(d.circleTemplates.size()) + " normal wheels for levels of " +
                     std::to_string(maxStage) + " stages");
  if (d.BossTemplates.empty()) errors.push_back("Wheels: the boss pool is empty");

  // Knife.
  ReadNumber(knife, "speed", d.knife.speed, "Knife", errors);
  ReadNumber(knife, "worldLength", d.knife.worldLength, "Knife", errors);
  ReadNumber(knife, "pivotFromTop", d.knife.pivotFromTop, "Knife", errors);
  ReadNumber(knife, "gravityScale", d.knife.gravityScale, "Knife", errors);
  ReadColor(knife, "blade", d.knife.blade, "Knife", errors);
  ReadColor(knife, "bladeShade", d.knife.bladeShade, "Knife", errors);
  ReadColor(knife, "guard", d.knife.guard, "Knife", errors);
  ReadColor(knife, "handle", d.knife.handle, "Knife", errors);
  ReadColor(knife, "handleDark", d.knife.handleDark, "Knife", errors);
  if (d.knife.speed <= 0) errors.push_back("Knife: \"speed\" must be above 0");
  // Replaced as well as reported, because the length scales the knife's colliders: at zero they
  // would have no area, and GamePrefabs::Knife divides by that area.
  if (d.knife.worldLength <= 0) {
    errors.push_back("Knife: \"worldLength\" must be above 0");
    d.knife.worldLength = 2.2f;
  }
  // A share of the length, so it is brought into 0..1 without a message.
  d.knife.pivotFromTop = std::clamp(d.knife.pivotFromTop, 0.0f, 1.0f);
  return d;
}

GameDesign GameDesign::Load(std::vector<std::string>& errors) {
  json levels = ParseResource("design/GameLevels", errors);
  json wheels = ParseResource("design/Wheels", errors);
  json knife = ParseResource("design/Knife", errors);
  return FromJson(levels, wheels, knife, errors);
}

}  // namespace bd
