/*
 * Keeps small typed values encrypted in a database table. The constructor starts libsodium, opens
 * the table and loads or makes the key. After that a setter turns its value into text behind a
 * one-letter type tag and stores what Seal returns, and a getter runs the same path backwards
 * through Open. A getter answers nullopt for an absent entry, for data that fails authentication
 * and for a value stored as another type.
 */
#include "engine/platform/SecureStorage.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
SecureStorage* g_secure = nullptr;

constexpr size_t kKeyBytes = 32;

// The key as stored, or why it cannot be used.
bool ReadKey(const std::string& path, std::array<unsigned char, 32>& key, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The exact word "missing" matters: the constructor compares against it to tell a first start
    // from a key that was lost.
    why = errno == ENOENT ? "missing" : std::string("unreadable (") + std::strerror(errno) + ")";
    return false;
  }
  struct stat st{};
  ssize_t n = -1;
  // The size is checked before reading, so a file of 31 or 33 bytes leaves n at -1 and is reported
  // as damaged.
  if (::fstat(fd, &st) == 0 && st.st_size == static_cast<off_t>(kKeyBytes)) n = ::read(fd, key.data(), key.size());
  ::close(fd);
  if (n == static_cast<ssize_t>(kKeyBytes)) return true;
  why = "damaged (" + std::to_string(st.st_size) + " bytes)";
  return false;
}

// A new key, written whole or not at all: a temporary file beside it, synced, then renamed over
// the old one, and the folder synced so the rename survives a crash.
void WriteKeyAtomically(const std::string& path, const std::array<unsigned char, 32>& key) {
  const std::string temp = path + ".tmp";
  // The mode applies when open creates the file, and the rename later carries that file, mode
  // included, to the final path.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create secure storage key file: " + temp);
  // A short write counts as failure. The sync must come before the rename, or a crash could leave
  // the new name pointing at data that never reached the disk.
  const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw std::runtime_error("cannot write secure storage key file: " + path);
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, which means the current folder. Failing to open the
  // folder is tolerated, because the key is already in place by then.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
}  // namespace

// The sealed values share the preference database file, in a table of their own.
class SecureStorage::Table : public PreferenceStore {
 public:
  explicit Table(const std::string& path) : PreferenceStore(path, "secure") {}
};

SecureStorage::SecureStorage(const std::string& dbPath, const std::string& keyPath) {
  // sodium_init returns 1 when the library is already running, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  // The table opens before the key file is touched, so if this throws, no key has been replaced.
  table_ = std::make_unique<Table>(dbPath);
  std::string why;
  if (ReadKey(keyPath, key_, why)) return;
  // Values sealed with a key that is gone can never be opened again: they go with it, and the
  // player signs in anew. Starting matters more than what cannot be read anyway.
  randombytes_buf(key_.data(), key_.size());
  // The new key is on disk before the old entries are deleted. If writing it throws, they are
  // still there; if the program stops in between, Open rejects them because they do not match the
  // new key.
  WriteKeyAtomically(keyPath, key_);
  if (const int sealed = table_->KeyCount(); sealed > 0) {
    Log::Write(LogLevel::Warning, "secure storage key " + why + ": a new key was made and " + std::to_string(sealed) +
                                      " sealed entries were dropped; log in again");
    table_->DeleteAll();
  } else if (why != "missing") {
    Log::Write(LogLevel::Warning, "secure storage key " + why + ": a new key was made");
  }
}

SecureStorage::~SecureStorage() {
  // Cleared only when it still points here, so destroying one store does not unset another that
  // has since become current.
  if (g_secure == this) g_secure = nullptr;
  // Unlike a plain memset just before the object dies, this wipe is not removed by the optimizer.
  sodium_memzero(key_.data(), key_.size());
}

void SecureStorage::SetCurrent(SecureStorage* s) { g_secure = s; }
SecureStorage* SecureStorage::Current() { return g_secure; }

// The result is nonce, then authentication tag, then ciphertext, in one string. With a 24-byte
// nonce and a 16-byte tag, sealing "sabc" (4 bytes) gives 44 bytes.
std::string SecureStorage::Seal(const std::string& plain) const {
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // Each call needs a fresh nonce: reusing one under the same key would break secretbox's secrecy.
  // It is not secret itself, so it travels in front of the data.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, key_.data());
  return out;
}

std::optional<std::string> SecureStorage::Open(const std::string& sealed) const {
  // Without this check the subtraction below would wrap around for short input and ask for an
  // enormous string.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string out(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // The length passed covers tag and ciphertext. A changed byte or a different key makes this
  // fail, so no altered plaintext is returned.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key_.data()) != 0)
    return std::nullopt;
  return out;
}

void SecureStorage::SetString(const std::string& k, const std::string& v) { table_->SetString(k, Seal("s" + v)); }
void SecureStorage::SetInt(const std::string& k, int32_t v) { table_->SetString(k, Seal("i" + std::to_string(v))); }
void SecureStorage::SetFloat(const std::string& k, float v) {
  char buf[32];
  // Nine significant digits bring every finite float back exactly; 0.1f is stored as
  // "f0.100000001".
  std::snprintf(buf, sizeof buf, "f%.9g", static_cast<double>(v));
  table_->SetString(k, Seal(buf));
}

std::optional<std::string> SecureStorage::GetString(const std::string& k) const {
  if (!table_->HasKey(k)) return std::nullopt;
  auto v = Open(table_->GetString(k));
  // Input of exactly nonce plus tag length can open to an empty string, so emptiness is tested
  // before the tag is read.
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
void SecureStorage::DeleteKeySecurely(const std::string& k) { table_->DeleteKeySecurely(k); }

}  // namespace bd::engine
