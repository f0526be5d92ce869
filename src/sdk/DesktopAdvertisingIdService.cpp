/*
 * Issues a random UUID as the advertising identifier and answers requests for it through the
 * native message queue, not inside the call.
 */
#include "sdk/DesktopAdvertisingIdService.h"

#include <sodium.h>

#include <cstdio>

#include "bridge/NativeMessageQueue.h"
#include "engine/platform/PreferenceStore.h"

namespace bd {

namespace {

std::string NewUuid() {
  unsigned char b[16] = {};
  randombytes_buf(b, sizeof b);
  // The low four bits stay random: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the terminator.
  char out[37];
  std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

}  // namespace

std::string DesktopAdvertisingIdService::Identifier() {
  // Without a store, this keeps the identifier the same for the rest of the process.
  static std::string unstored;
  auto* store = engine::PreferenceStore::Current();
  if (!store) {
    if (unstored.empty()) unstored = NewUuid();
    return unstored;
  }
  std::string id = store->GetString(kKey);
  if (id.empty()) {
    id = NewUuid();
    store->SetString(kKey, id);
  }
  return id;
}

bool DesktopAdvertisingIdService::RequestAdvertisingIdentifierAsync(Callback callback) {
  if (!callback) return false;
  std::string id = Identifier();
  // Captured by value, because the post runs after this function has returned.
  NativeMessageQueue::Current().Post([callback, id] { callback(id, true, std::string()); }, kAnswerDelay, true);
  return true;
}

}  // namespace bd
