#pragma once
#include "config/ServerConfig.h"
#include "http/ApiRouter.h"

namespace bd::server {

// Version check, configuration, attribution reports, identity details and the phone
// verification this server does not offer.
class SupportService {
 public:
  explicit SupportService(const ServerConfig& config) : config_(config) {}
  void Register(ApiRouter& router);

 private:
  ApiRouter::Json Configs() const;
  const ServerConfig& config_;
};

}  // namespace bd::server
