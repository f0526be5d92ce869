#pragma once
// Debian ships cpp-httplib as a compiled library built with TLS, zlib and brotli support. Those
// switches change the layout of its classes, so every file that includes it must see the same
// ones; this wrapper is the only place that includes <httplib.h>.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>
