/*
 * Keeps a list of the enabled cameras and converts between world units and screen pixels. Both
 * point conversions go through WorldToScreenMatrix, so they stay each other's inverse.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"

namespace bd::engine {

namespace {
// Holds plain pointers in the order of enabling; a camera must leave through OnDisable before it
// is destroyed, or main() would read a dead object.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

Camera* Camera::main() {
  auto& cams = Enabled();
  for (Camera* c : cams)
    if (c->gameObject()->tag() == "MainCamera") return c;
  return cams.empty() ? nullptr : cams.front();
}

void Camera::OnEnable() {
  auto& cams = Enabled();
  if (std::find(cams.begin(), cams.end(), this) == cams.end()) cams.push_back(this);
}

void Camera::OnDisable() {
  auto& cams = Enabled();
  cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

Vec2 Camera::viewSize() const { return {orthographicSize_ * 2 * aspect(), orthographicSize_ * 2}; }

// With size 5 and a screen 600 pixels high this is 600 / 10 = 60; a point one unit above the
// camera then lands at y = 300 - 60 = 240.
float Camera::pixelsPerUnit() const { return Screen::height() / (orthographicSize_ * 2); }

Affine2 Camera::WorldToScreenMatrix() const {
  float ppu = pixelsPerUnit();
  Vec2 c = transform()->position();
  // x right, y flipped so that world up is screen up; the camera centre is the screen centre.
  return {ppu, 0, 0, -ppu, Screen::width() * 0.5f - c.x * ppu, Screen::height() * 0.5f + c.y * ppu};
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const { return WorldToScreenMatrix().Apply(world); }

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const { return WorldToScreenMatrix().Inverse().Apply(screen); }

}  // namespace bd::engine
