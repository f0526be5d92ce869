#pragma once
#include <string>

namespace bd {

// A scene component that takes named messages from native code (or from the desktop stand-ins
// of the native SDKs). Messages reach every receiver on the addressed scene object.
class NativeMessageReceiver {
 public:
  virtual ~NativeMessageReceiver() = default;
  // Runs the handler called `method` with the message text; false when there is none.
  virtual bool OnNativeMessage(const std::string& method, const std::string& text) = 0;
};

}  // namespace bd
