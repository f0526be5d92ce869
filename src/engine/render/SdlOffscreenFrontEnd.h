#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderFrontEnd.h"

namespace bd::engine {

// Headless with pictures: builds every frame, and paints the last one into an offscreen
// surface when a screenshot is asked for (so long headless runs cost no painting).
class SdlOffscreenFrontEnd : public RenderFrontEnd {
 public:
  static std::unique_ptr<SdlOffscreenFrontEnd> Create(int width, int height, std::string* error = nullptr);

  void Present() override;
  bool WriteScreenshot(const std::string& path) override;

 private:
  using RenderFrontEnd::RenderFrontEnd;
  bool presented_ = false;
};

}  // namespace bd::engine
