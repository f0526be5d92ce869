#pragma once
#include "http/HttpLib.h"

namespace bd::server {

// cpp-httplib's server with a deeper accept queue: the library listens with a backlog of 5,
// which drops connections when a few dozen clients connect at once.
class HttpServer : public httplib::Server {
 public:
  // Call after binding, before listening.
  bool WidenBacklog();
};

}  // namespace bd::server
