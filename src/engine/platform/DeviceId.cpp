/*
 * Returns the stored identifier, or makes one from 16 random bytes and stores it if there is a
 * store.
 */
#include "engine/platform/DeviceId.h"

#include <sodium.h>

#include "engine/platform/PreferenceStore.h"

namespace bd::engine {

std::string DeviceId::Get() {
  PreferenceStore* store = PreferenceStore::Current();
  if (store && store->HasKey(kKey)) return store->GetString(kKey);
  unsigned char bytes[16];
  if (sodium_init() < 0) return "";
  randombytes_buf(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // High half first: byte 0x3f becomes "3f", so 16 bytes give 32 digits.
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  if (store) store->SetString(kKey, id);
  return id;
}

}  // namespace bd::engine
