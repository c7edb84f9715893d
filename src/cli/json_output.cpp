/*
 * Writes a JSON document with its format number set, and turns lists of names into printable text
 * in the order given.
 */
#include "cli/json_output.h"

#include "db/printable_text.h"

namespace vardeck::cli {

// The document must be an object, or null, which becomes one; setting a key on an array would
// throw.
void PrintJson(std::ostream& out, nlohmann::json document) {
    document["format"] = kJsonFormat;
    out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::vector<std::string> Printables(const std::vector<std::string>& names) {
    std::vector<std::string> texts;
    for (const auto& name : names) texts.push_back(Printable(name));
    return texts;
}

std::vector<std::string> Printables(const StringList& names) {
    std::vector<std::string> texts;
    for (const auto& name : names) texts.push_back(Printable(name));
    return texts;
}

}  // namespace vardeck::cli
