#include "engine/http/TrustStore.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/http/CurlLibrary.h"

namespace bd::engine {
namespace {

X509_STORE* Store(void* p) { return static_cast<X509_STORE*>(p); }

// Where this libcurl reads the system's authorities by default (a bundle file, a folder).
void CurlDefaults(std::string& file, std::string& folder) {
  const CurlLibrary* curl = CurlLibrary::Get();
  CURL* probe = curl ? curl->easy_init() : nullptr;
  if (!probe) return;
  char* value = nullptr;
  if (curl->easy_getinfo(probe, CURLINFO_CAINFO, &value) == CURLE_OK && value) file = value;
  value = nullptr;
  if (curl->easy_getinfo(probe, CURLINFO_CAPATH, &value) == CURLE_OK && value) folder = value;
  curl->easy_cleanup(probe);
}

}  // namespace

TrustStore::TrustStore() : store_(X509_STORE_new()) {}

TrustStore::~TrustStore() { X509_STORE_free(Store(store_)); }

void TrustStore::LoadSystemOnce() {
  if (systemLoaded_ || !store_) return;
  systemLoaded_ = true;
  std::string file, folder;
  CurlDefaults(file, folder);
  // A missing bundle or folder leaves fewer authorities, never a looser check.
  if (!file.empty()) X509_STORE_load_file(Store(store_), file.c_str());
  if (!folder.empty()) X509_STORE_load_path(Store(store_), folder.c_str());
  ERR_clear_error();
}

bool TrustStore::AddPemFile(const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    error = "cannot read the CA file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<X509*> certs;
  while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) certs.push_back(cert);
  std::fclose(file);
  ERR_clear_error();  // the read ends on "no more certificates"
  bool ok = !certs.empty() && store_;
  if (certs.empty()) error = "the CA file " + path + " holds no PEM certificate";
  // A certificate the store holds already is not an error.
  for (X509* c : certs) {
    if (ok) X509_STORE_add_cert(Store(store_), c);
    X509_free(c);
  }
  ERR_clear_error();
  return ok;
}

bool TrustStore::InstallInto(void* sslCtx) {
  LoadSystemOnce();
  if (!store_) return false;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslCtx), Store(store_));
  return true;
}

}  // namespace bd::engine
