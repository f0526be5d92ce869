#pragma once
#include <vector>

#include "engine/render/Rect.h"

namespace bd::engine {

class Canvas;
class Component;
class Graphic;
class WorldDrawable;

// The UI of every live scene in draw order: root canvases by sortingOrder (then scene and
// hierarchy order), and inside each canvas its active graphics depth first. Drawing walks it
// forwards, the ray cast backwards, so both always agree on what is on top.
class CanvasTraversal {
 public:
  struct Entry {
    Component* component = nullptr;
    Graphic* graphic = nullptr;          // an image or a text...
    WorldDrawable* drawable = nullptr;   // ...or particles living on the canvas
    Canvas* canvas = nullptr;            // the root canvas
    float alpha = 1;                     // canvas-group alpha
    bool blocksRaycasts = true;          // every canvas group above lets it be hit
    int clip = -1;                       // index into clips
  };
  struct Frame {
    std::vector<Entry> entries;
    std::vector<Rect> clips;             // screen pixels, y down
    std::vector<Canvas*> canvases;       // root canvases in draw order
  };

  static void Collect(Frame& out);
};

}  // namespace bd::engine
