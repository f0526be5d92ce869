/*
 * Opens the system's libcurl at run time and looks up each needed function by name, so calls go
 * through a table of pointers. Open does the whole job in one pass and gives up at the first stage
 * that fails, leaving a readable reason. Get runs it once through a local static, so a failure is
 * kept as well and later calls return the same reason without another try.
 */
#include "engine/http/CurlLibrary.h"

#include <dlfcn.h>

#include <type_traits>

namespace bd::engine {
namespace {

struct Opened {
  CurlLibrary lib;
  std::string error;
  bool ok = false;
};

Opened Open() {
  Opened l;
  void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    l.error = std::string("cannot load libcurl for https: ") + (why ? why : "unknown error");
    return l;
  }
  bool ok = true;
  auto bind = [&](auto& fn, const char* name) {
    // The cast takes its type from the field, and dlsym checks only the name, so the field's
    // signature must match libcurl's own.
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    ok = ok && fn != nullptr;
  };
  CurlLibrary& c = l.lib;
  bind(c.global_init, "curl_global_init");
  bind(c.multi_init, "curl_multi_init");
  bind(c.multi_cleanup, "curl_multi_cleanup");
  bind(c.multi_add_handle, "curl_multi_add_handle");
  bind(c.multi_remove_handle, "curl_multi_remove_handle");
  bind(c.multi_perform, "curl_multi_perform");
  bind(c.multi_info_read, "curl_multi_info_read");
  bind(c.multi_poll, "curl_multi_poll");
  bind(c.easy_init, "curl_easy_init");
  bind(c.easy_cleanup, "curl_easy_cleanup");
  bind(c.easy_setopt, "curl_easy_setopt");
  bind(c.easy_getinfo, "curl_easy_getinfo");
  bind(c.easy_strerror, "curl_easy_strerror");
  bind(c.slist_append, "curl_slist_append");
  bind(c.slist_free_all, "curl_slist_free_all");
  if (!ok) {
    l.error = "the installed libcurl lacks a function this build uses";
    return l;
  }
  if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    l.error = "libcurl could not be initialised";
    return l;
  }
  l.ok = true;
  return l;
}

bool g_loaded = false;

}  // namespace

const CurlLibrary* CurlLibrary::Get(std::string* error) {
  static const Opened loaded = Open();
  g_loaded = true;
  if (loaded.ok) return &loaded.lib;
  if (error) *error = loaded.error;
  return nullptr;
}

bool CurlLibrary::Loaded() { return g_loaded; }

}  // namespace bd::engine
