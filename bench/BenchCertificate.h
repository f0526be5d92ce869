/*
 * Builds a key and a certificate in memory, signs the certificate with that key and writes each to
 * its own file. Make carries one success flag through the steps, so a failure skips signing and
 * writing but still reaches the frees at the end.
 */
#pragma once
// A throwaway self-signed P-256 certificate for 127.0.0.1, written as PEM files for the
// benchmarks' HTTPS servers; the certificate is its own authority for the client.
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace bd::bench {

struct BenchCertificate {
  std::string certPath, keyPath;

  // False when OpenSSL or the files fail.
  bool Make(const std::string& dir) {
    certPath = dir + "/bench-cert.pem";
    keyPath = dir + "/bench-key.pem";
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
      ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
      X509_gmtime_adj(X509_getm_notBefore(cert), -60);
      X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
      X509_set_pubkey(cert, key);
      X509_NAME* name = X509_get_subject_name(cert);
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
      X509_set_issuer_name(cert, name);
      X509V3_CTX ctx;
      X509V3_set_ctx_nodb(&ctx);
      X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
      // Clients match an IP address against the alternative name, not the CN; CA:TRUE lets the
      // certificate act as its own issuer.
      for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                       std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // X509_add_ext stores a copy, so ext is still ours to free, whether or not it was added.
        ok = ok && ext && X509_add_ext(cert, ext, -1) == 1;
        X509_EXTENSION_free(ext);
      }
      // Signed last, since the signature covers the fields and extensions set above; the result is
      // the signature's length, hence > 0.
      ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    FILE* c = ok ? std::fopen(certPath.c_str(), "w") : nullptr;
    FILE* k = ok ? std::fopen(keyPath.c_str(), "w") : nullptr;
    ok = c && k && PEM_write_X509(c, cert) == 1 && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
  }
};

}  // namespace bd::bench
