/*
 * Hands out per-thread buffers: Concat's own, and a cleared one for callers.
 */
#include "util/QString.h"

namespace bd {

std::string& QString::Builder() {
  thread_local std::string sb;
  return sb;
}

std::string& QString::GetShareStringBuilder() {
  thread_local std::string shared;
  shared.clear();
  return shared;
}

}  // namespace bd
