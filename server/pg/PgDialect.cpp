/*
 * Turns SQL written with ?1-style parameters and MAX or MIN over several arguments into
 * PostgreSQL's form, in one pass from left to right. Translate copies quoted text unchanged, so a
 * question mark or a name inside it is not rewritten, and uses the helpers to tell a two-argument
 * call from an aggregate.
 */
#include "pg/PgDialect.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace bd::server {
namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Index just past the quoted text that starts at `i` (a ' or "); a doubled quote stays inside.
size_t SkipQuoted(const std::string& sql, size_t i) {
  const char quote = sql[i];
  for (++i; i < sql.size(); ++i) {
    if (sql[i] != quote) continue;
    if (i + 1 < sql.size() && sql[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

// Whether the parenthesis at `open` holds two or more arguments (a comma at its own depth).
bool HasSeveralArguments(const std::string& sql, size_t open) {
  int depth = 0;
  for (size_t i = open; i < sql.size();) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      i = SkipQuoted(sql, i);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return false;
    // MAX(a, b) stops here; in MAX(COALESCE(a, 0)) the comma is at depth 2, so the call stays an
    // aggregate.
    if (c == ',' && depth == 1) return true;
    ++i;
  }
  return false;
}

bool NameIs(std::string_view word, const char* name) {
  if (word.size() != std::char_traits<char>::length(name)) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    // Only the word is folded, so name must be given in upper case.
    if (std::toupper(static_cast<unsigned char>(word[i])) != name[i]) return false;
  }
  return true;
}

}  // namespace

std::string PgDialect::Translate(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      const size_t end = SkipQuoted(sql, i);
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    // Only the sign is swapped; the digits are copied by the word branch on the next turn, so ?12
    // becomes $12.
    if (c == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      out += '$';
      ++i;
      continue;
    }
    if (IsWordChar(c) && (i == 0 || !IsWordChar(sql[i - 1]))) {
      size_t end = i;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      const std::string_view word(sql.data() + i, end - i);
      size_t next = end;
      while (next < sql.size() && sql[next] == ' ') ++next;
      const bool call = next < sql.size() && sql[next] == '(';
      if (call && NameIs(word, "MAX") && HasSeveralArguments(sql, next)) {
        out += "GREATEST";
      } else if (call && NameIs(word, "MIN") && HasSeveralArguments(sql, next)) {
        out += "LEAST";
      } else {
        out.append(word);
      }
      // Only the name is consumed, so the arguments go through the same loop: MAX(?1, MIN(a, b))
      // becomes GREATEST($1, LEAST(a, b)).
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace bd::server
