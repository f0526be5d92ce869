#pragma once
#include <functional>
#include <string>

namespace bd {

// The platform's advertising identifier, answered asynchronously.
class IAdvertisingIdService {
 public:
  using Callback = std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& error)>;
  virtual ~IAdvertisingIdService() = default;
  // False when the platform cannot answer at all (the callback then never runs).
  virtual bool RequestAdvertisingIdentifierAsync(Callback callback) = 0;
};

}  // namespace bd
