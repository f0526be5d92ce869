#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// The terminal's default view of a run: one short line a person reads for each milestone the
// app emits (the same milestones --json prints as JSON). The full log goes to log.txt.
class ProgressLines {
 public:
  // The line for a milestone, or none for milestones a person need not see.
  static std::optional<std::string> For(const nlohmann::ordered_json& event);
};

}  // namespace bd
