#pragma once
#include <array>
#include <optional>
#include <string>

#include "engine/platform/PreferenceStore.h"

namespace bd::engine {

// Credential storage: the preference store's operations over values sealed with libsodium's
// secretbox in a table of their own. The key lives in a 0600 file beside the database, so the
// database file never holds a secret in the clear.
class SecureStorage {
 public:
  // Throws std::runtime_error when the store cannot be opened or no key file can be written. A
  // key file that is missing, empty, torn or unreadable is replaced atomically with a new key;
  // the values sealed with the old one are dropped and the log says so.
  SecureStorage(const std::string& dbPath, const std::string& keyPath);
  ~SecureStorage();

  void SetString(const std::string& key, const std::string& value);
  std::optional<std::string> GetString(const std::string& key) const;
  void SetInt(const std::string& key, int32_t value);
  std::optional<int32_t> GetInt(const std::string& key) const;
  void SetFloat(const std::string& key, float value);
  std::optional<float> GetFloat(const std::string& key) const;
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  // Deletes and scrubs the freed space of the file (see PreferenceStore::DeleteKeySecurely).
  void DeleteKeySecurely(const std::string& key);

  static void SetCurrent(SecureStorage* s);
  static SecureStorage* Current();

 private:
  class Table;
  std::string Seal(const std::string& plain) const;
  std::optional<std::string> Open(const std::string& sealed) const;

  std::unique_ptr<Table> table_;
  std::array<unsigned char, 32> key_{};
};

}  // namespace bd::engine
