#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/string_list.h"

namespace vardeck::cli {

// The version of every --json document; it changes only when a field is
// removed or changes its meaning or type (new fields may come without it).
// 2: plan's `completed` and `failure` named as delete's; history's `failure`
// null when there is none; lists in number order; the error object.
constexpr int kJsonFormat = 2;

// Prints the document with its "format" added. Every name in it is expected
// to be Printable already; a byte that slipped through is replaced rather
// than thrown on, so a script always gets JSON.
void PrintJson(std::ostream& out, nlohmann::json document);

// Each name as Printable shows it.
std::vector<std::string> Printables(const std::vector<std::string>& names);
std::vector<std::string> Printables(const StringList& names);

}  // namespace vardeck::cli
