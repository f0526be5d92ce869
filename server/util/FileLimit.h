#pragma once
#include <cstdint>

namespace bd::server {

// The process's limit of open files. Every connection is a file, and the usual soft limit
// (1,024) is far below what one server can hold; the hard limit is what the system allows.
class FileLimit {
 public:
  // Raises the soft limit to the hard one; the soft limit in force afterwards (0 when it cannot be
  // read).
  static uint64_t RaiseToHard();
};

}  // namespace bd::server
