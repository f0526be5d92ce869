#pragma once
#include <optional>
#include <span>
#include <vector>

#include "engine/render/DrawCommand.h"
#include "engine/render/DrawVertex.h"
#include "engine/render/Rect.h"

namespace bd::engine {

// A frame as a list of draw commands, built without any graphics library; the back ends play it.
class DrawList {
 public:
  // Starts a frame of a viewport `width` x `height` pixels.
  void Reset(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Clipping for the commands that follow, in screen pixels (y down); nullopt for none.
  void SetClip(std::optional<Rect> clip);
  // The component the following commands belong to (kept in sources() once it draws).
  void SetSource(const void* source) { source_ = source; }

  void AddQuad(PicturePtr picture, const Vec2 corners[4], float u0, float v0, float u1, float v1, Color color);
  // An axis-aligned solid rectangle.
  void AddRect(Rect screen, Color color);
  // Triangles over vertices (copied); indices refer to `vertices`.
  void AddMesh(PicturePtr picture, const std::vector<DrawVertex>& vertices, const std::vector<int>& indices);
  void AddText(std::string text, int pixelSize, bool bold, Color color, Vec2 origin, Vec2 stepX, Vec2 stepY);

  const std::vector<DrawCommand>& commands() const { return commands_; }
  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  // A mesh command's indices; empty when its range does not lie within indices() (a command
  // from another list, or a forged one), so no reader runs past the end.
  std::span<const int> MeshIndices(const DrawCommand& c) const;
  const std::vector<Rect>& clipRects() const { return clipRects_; }
  // Every component that drew, in draw order (once each).
  const std::vector<const void*>& sources() const { return sources_; }

 private:
  DrawCommand& Push(DrawCommand::Kind kind);

  int width_ = 0, height_ = 0;
  std::vector<DrawCommand> commands_;
  std::vector<DrawVertex> vertices_;
  std::vector<int> indices_;
  std::vector<Rect> clipRects_;
  std::vector<const void*> sources_;
  int clip_ = -1;
  const void* source_ = nullptr;
};

}  // namespace bd::engine
