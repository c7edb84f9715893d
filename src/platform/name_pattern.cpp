/*
 * Builds file-name masks as a row of case-folded tokens and matches names against them. Glob
 * starts a mask, and Literal and ThenGlob append to it in call order. Matches and FoldedPrefix
 * read the tokens from the left and change nothing.
 */
#include "platform/name_pattern.h"

#include "platform/text_case.h"

namespace vardeck {

NamePattern NamePattern::Glob(std::string_view text) {
    NamePattern pattern;
    pattern.ThenGlob(text);
    return pattern;
}

NamePattern& NamePattern::Literal(std::string_view text) {
    // The length 3 is given because the NUL in the set would otherwise end it. Once set, the flag
    // stays, whatever is appended later.
    if (text.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) impossible_ = true;
    for (char c : text) tokens_.push_back({Kind::Char, FoldAscii(c)});
    return *this;
}

NamePattern& NamePattern::ThenGlob(std::string_view text) {
    for (char c : text) {
        if (c == '*')
            tokens_.push_back({Kind::AnyRun, 0});
        else if (c == '?')
            tokens_.push_back({Kind::AnyOne, 0});
        else
            tokens_.push_back({Kind::Char, FoldAscii(c)});
    }
    return *this;
}

bool NamePattern::Matches(std::string_view name) const {
    if (impossible_) return false;
    // Iterative wildcard match with single backtrack point: linear for one "*", fine for masks.
    size_t t = 0, n = 0, starT = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (t < tokens_.size() && tokens_[t].kind == Kind::AnyRun) {
            starT = t++;
            starN = n;
        } else if (t < tokens_.size() &&
                   (tokens_[t].kind == Kind::AnyOne ||
                    (tokens_[t].kind == Kind::Char && tokens_[t].folded == FoldAscii(name[n])))) {
            ++t;
            ++n;
        } else if (starT != std::string_view::npos) {
            // The last "*" takes one more character and the rest is tried again: "*ab" on "aab"
            // fails at the second "a", restarts there and matches.
            t = starT + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (t < tokens_.size() && tokens_[t].kind == Kind::AnyRun) ++t;
    return t == tokens_.size();
}

std::string NamePattern::FoldedPrefix() const {
    std::string prefix;
    for (const auto& token : tokens_) {
        if (token.kind != Kind::Char) break;
        prefix += token.folded;
    }
    return prefix;
}

}  // namespace vardeck
