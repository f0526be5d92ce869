#pragma once
#include <curl/curl.h>

#include <string>

namespace bd::engine {

// libcurl, opened the first time an https address is fetched. It brings some thirty libraries
// (TLS stacks, Kerberos, LDAP, SSH, ...) that a client talking only to its embedded server on
// loopback never needs; plain http goes through our own client instead. Loaded once, kept for
// the life of the process, used from the main thread.
struct CurlLibrary {
  CURLcode (*global_init)(long) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;

  // The library, initialised; null with the reason in `error` when it cannot be opened.
  static const CurlLibrary* Get(std::string* error = nullptr);
  // True once Get has opened it (nothing is loaded by asking).
  static bool Loaded();
};

}  // namespace bd::engine
