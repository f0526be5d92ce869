#pragma once
// An environment variable as it was when the object was made, put back when it goes, so a test
// may set or unset it freely.
#include <cstdlib>
#include <optional>
#include <string>

namespace bd::test {

class SavedVariable {
 public:
  explicit SavedVariable(std::string name) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) value_ = v;
  }
  ~SavedVariable() {
    if (value_) ::setenv(name_.c_str(), value_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> value_;
};

}  // namespace bd::test
