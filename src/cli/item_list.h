#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace vardeck::cli {

// "Label (3): a, b, c", wrapped at `width` with the items indented; "Label: none".
void PrintItems(std::ostream& out, std::size_t width, const std::string& label, const std::vector<std::string>& items);

// The text wrapped at `width` between words, the lines after the first indented.
void PrintWrapped(std::ostream& out, std::size_t width, const std::string& text);

// The items in number order where every one is a number ("6504, 6506,
// 87935"), else in the order of their text: for lists whose order is not the
// run's own.
std::vector<std::string> InNumberOrder(std::vector<std::string> items);

}  // namespace vardeck::cli
