#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vardeck {

// A file-name mask: "*" matches any run of characters, "?" exactly one, all
// without regard to ASCII letter case. Wildcards come only from the program's
// own text (Glob); text taken from data is added with Literal and matches only itself.
class NamePattern {
public:
    static NamePattern Glob(std::string_view text);

    NamePattern& Literal(std::string_view text);
    NamePattern& ThenGlob(std::string_view text);

    bool Matches(std::string_view name) const;

    // The case-folded literal text before the first wildcard; every match starts with it.
    std::string FoldedPrefix() const;

    // True when a literal part holds a separator or NUL: such a mask names no file.
    bool MatchesNothing() const { return impossible_; }

private:
    enum class Kind : char { Char, AnyRun, AnyOne };
    struct Token {
        Kind kind;
        char folded;
    };
    std::vector<Token> tokens_;
    bool impossible_ = false;
};

}  // namespace vardeck
