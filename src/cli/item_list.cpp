/*
 * Lays out lists and sentences in lines of a given width, and puts names in order. Both printers
 * collect one line at a time and write it when the next piece would not fit, so an item or word
 * longer than the width overruns it rather than being split. Numbers are compared as digit text,
 * so their length cannot cause an overflow.
 */
#include "cli/item_list.h"

#include <algorithm>
#include <string_view>

namespace vardeck::cli {
namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits without their leading zeros, so that a longer number is a greater one.
std::string_view Significant(const std::string& digits) {
    // "007" becomes "7", and a text of zeros becomes empty, which sorts before every other number.
    // The view points into `digits`, so that string must outlive it.
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string_view() : std::string_view(digits).substr(first);
}

}  // namespace

void PrintItems(std::ostream& out, std::size_t width, const std::string& label, const std::vector<std::string>& items) {
    if (items.empty()) {
        out << label << ": none\n";
        return;
    }
    std::string line = label + " (" + std::to_string(items.size()) + "):";
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = " " + items[i] + (i + 1 < items.size() ? "," : "");
        // The first item on a line is accepted whatever its length, so the label never stands
        // alone and no line is left empty.
        if (onLine > 0 && line.size() + item.size() > width) {
            out << line << '\n';
            line = "   ";
            onLine = 0;
        }
        line += item;
        ++onLine;
    }
    out << line << '\n';
}

void PrintWrapped(std::ostream& out, std::size_t width, const std::string& text) {
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A line holding nothing but blanks is not written out, so a word too long for the width
        // does not leave an empty line before it.
        if (!line.empty() && line.find_first_not_of(' ') != std::string::npos && line.size() + 1 + word.size() > width) {
            out << line << '\n';
            line = "   ";
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    out << line << '\n';
}

std::vector<std::string> InNumberOrder(std::vector<std::string> items) {
    // One item that is not all digits puts the whole list in text order, where "10" comes before
    // "9".
    if (std::all_of(items.begin(), items.end(), AllDigits)) {
        std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
            const std::string_view x = Significant(a), y = Significant(b);
            // Without leading zeros the shorter number is the smaller, so 6504 precedes 87935; at
            // equal length, text order is number order. "7" and "07" compare equal and keep their
            // given order.
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        });
    } else {
        std::stable_sort(items.begin(), items.end());
    }
    return items;
}

}  // namespace vardeck::cli
