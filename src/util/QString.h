#pragma once
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace bd {

// Text concatenation through reused buffers, so hot paths do not allocate a builder per call.
// The buffers belong to the calling thread.
class QString {
 public:
  // The concatenation of the parts, each in its text form: texts as they are, a null C string as
  // empty, numbers in plain decimal (floats in their shortest exact form), bools "True"/"False".
  template <class... Parts>
  static std::string Concat(const Parts&... parts) {
    std::string& sb = Builder();
    sb.clear();
    (Append(sb, parts), ...);
    return sb;
  }

  // The second shared builder, emptied. Finish with it before the next call; do not keep it.
  static std::string& GetShareStringBuilder();

 private:
  static std::string& Builder();

  static void Append(std::string& sb, std::string_view s) { sb.append(s); }
  static void Append(std::string& sb, const char* s) {
    if (s) sb.append(s);
  }
  static void Append(std::string& sb, char c) { sb.push_back(c); }
  static void Append(std::string& sb, bool b) { sb.append(b ? "True" : "False"); }
  static void Append(std::string& sb, std::nullptr_t) { (void)sb; }
  template <class N>
    requires(std::is_arithmetic_v<N> && !std::same_as<N, bool> && !std::same_as<N, char>)
  static void Append(std::string& sb, N n) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    sb.append(buf, r.ptr);
  }
};

}  // namespace bd
