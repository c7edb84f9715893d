#pragma once

#include <string>
#include <vector>

namespace vardeck::test {

// The names of the files that are in only one of two snapshots of a folder
// tree (name -> content), or whose content differs.
template <typename Tree>
std::vector<std::string> Differences(const Tree& a, const Tree& b) {
    std::vector<std::string> names;
    for (const auto& [name, content] : a)
        if (auto other = b.find(name); other == b.end() || other->second != content) names.push_back(name);
    for (const auto& [name, content] : b)
        if (!a.contains(name)) names.push_back(name);
    return names;
}

}  // namespace vardeck::test
