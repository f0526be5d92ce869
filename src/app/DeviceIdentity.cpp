/*
 * Returns the stored identifier if it has 32 characters; otherwise draws 16 random bytes, stores
 * them as hexadecimal text and returns that.
 */
#include "app/DeviceIdentity.h"

#include <openssl/rand.h>

#include <cstdio>
#include <random>

#include "engine/platform/PreferenceStore.h"

namespace bd {

std::string DeviceIdentity::LoadOrCreate() {
  using engine::PlayerPrefs;
  std::string id = PlayerPrefs::GetString(kKey);
  if (id.size() == 32) return id;
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::random_device rd;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rd());
  }
  id.clear();
  // Two digits and a terminating null.
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    id += hex;
  }
  PlayerPrefs::SetString(kKey, id);
  return id;
}

}  // namespace bd
