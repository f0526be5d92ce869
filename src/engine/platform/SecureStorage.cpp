#include "engine/platform/SecureStorage.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace bd::engine {

namespace {
SecureStorage* g_secure = nullptr;

void LoadOrCreateKey(const std::string& path, std::array<unsigned char, 32>& key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n == static_cast<ssize_t>(key.size())) return;
    throw std::runtime_error("secure storage key file is damaged: " + path);
  }
  randombytes_buf(key.data(), key.size());
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create secure storage key file: " + path);
  ssize_t n = ::write(fd, key.data(), key.size());
  ::fsync(fd);
  ::close(fd);
  if (n != static_cast<ssize_t>(key.size())) throw std::runtime_error("cannot write secure storage key file: " + path);
}
}  // namespace

// The sealed values share the preference database file, in a table of their own.
class SecureStorage::Table : public PreferenceStore {
 public:
  explicit Table(const std::string& path) : PreferenceStore(path, "secure") {}
};

SecureStorage::SecureStorage(const std::string& dbPath, const std::string& keyPath) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  LoadOrCreateKey(keyPath, key_);
  table_ = std::make_unique<Table>(dbPath);
}

SecureStorage::~SecureStorage() {
  if (g_secure == this) g_secure = nullptr;
  sodium_memzero(key_.data(), key_.size());
}

void SecureStorage::SetCurrent(SecureStorage* s) { g_secure = s; }
SecureStorage* SecureStorage::Current() { return g_secure; }

std::string SecureStorage::Seal(const std::string& plain) const {
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, key_.data());
  return out;
}

std::optional<std::string> SecureStorage::Open(const std::string& sealed) const {
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string out(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key_.data()) != 0)
    return std::nullopt;
  return out;
}

void SecureStorage::SetString(const std::string& k, const std::string& v) { table_->SetString(k, Seal("s" + v)); }
void SecureStorage::SetInt(const std::string& k, int32_t v) { table_->SetString(k, Seal("i" + std::to_string(v))); }
void SecureStorage::SetFloat(const std::string& k, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "f%.9g", static_cast<double>(v));
  table_->SetString(k, Seal(buf));
}

std::optional<std::string> SecureStorage::GetString(const std::string& k) const {
  if (!table_->HasKey(k)) return std::nullopt;
  auto v = Open(table_->GetString(k));
  if (!v || v->empty() || (*v)[0] != 's') return std::nullopt;
  return v->substr(1);
}

std::optional<int32_t> SecureStorage::GetInt(const std::string& k) const {
  if (!table_->HasKey(k)) return std::nullopt;
  auto v = Open(table_->GetString(k));
  if (!v || v->empty() || (*v)[0] != 'i') return std::nullopt;
  try {
    return static_cast<int32_t>(std::stol(v->substr(1)));
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<float> SecureStorage::GetFloat(const std::string& k) const {
  if (!table_->HasKey(k)) return std::nullopt;
  auto v = Open(table_->GetString(k));
  if (!v || v->empty() || (*v)[0] != 'f') return std::nullopt;
  try {
    return std::stof(v->substr(1));
  } catch (...) {
    return std::nullopt;
  }
}

bool SecureStorage::HasKey(const std::string& k) const { return table_->HasKey(k); }
void SecureStorage::DeleteKey(const std::string& k) { table_->DeleteKey(k); }

}  // namespace bd::engine
