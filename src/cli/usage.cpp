/*
 * Words usage lines and finds command-line mistakes, reading both from the options and subcommands
 * declared in the CLI11 app. FirstUsageMistake() walks the raw words itself and needs no parse,
 * while MissingArgument() relies on the counts CLI11 keeps while parsing and so belongs after it.
 * Both return the mistake with the command whose usage line fits, or nullopt when there is nothing
 * to name.
 */
#include "cli/usage.h"

#include <cstddef>
#include <limits>
#include <string_view>

#include "db/printable_text.h"

namespace vardeck::cli {
namespace {

const CLI::Option* LongOption(const CLI::App& app, std::string_view name) {
    for (const CLI::Option* option : app.get_options())
        for (const std::string& longName : option->get_lnames())
            if (longName == name) return option;
    return nullptr;
}

const CLI::Option* ShortOption(const CLI::App& app, char letter) {
    for (const CLI::Option* option : app.get_options())
        for (const std::string& shortName : option->get_snames())
            if (shortName.size() == 1 && shortName[0] == letter) return option;
    return nullptr;
}

// A plain flag expects no items, so its maximum is 0.
bool TakesValue(const CLI::Option& option) { return option.get_items_expected_max() > 0; }

// The empty filter makes CLI11 return every declared subcommand; the overload without a filter
// returns only those parsed.
const CLI::App* Subcommand(const CLI::App& app, const std::string& name) {
    for (const CLI::App* command : app.get_subcommands({}))
        if (command->get_name() == name) return command;
    return nullptr;
}

// How many arguments the command takes after its options.
std::size_t ArgumentRoom(const CLI::App& command) {
    std::size_t room = 0;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->get_positional()) continue;
        const auto most = static_cast<std::size_t>(option->get_items_expected_max());
        // Comparing with the room left before adding keeps the sum from wrapping round. A command
        // that would reach the limit gets the largest size_t, which no count of words exceeds.
        if (most >= std::numeric_limits<std::size_t>::max() - room) return std::numeric_limits<std::size_t>::max();
        room += most;
    }
    return room;
}

std::string PathOf(const CLI::App& command) {
    std::string path = command.get_name();
    // Walks up to the tool and puts each parent's name in front, so "delete" below "tool" becomes
    // "tool delete".
    for (const CLI::App* parent = command.get_parent(); parent; parent = parent->get_parent())
        path = parent->get_name() + " " + path;
    return path;
}

bool Many(const CLI::Option& option) { return option.get_items_expected_max() > 1; }

std::string ValueHint(const std::string& name) {
    if (name == "CODE") return " (a unit code from 'list', e.g. 0465)";
    if (name == "ID") return " (a run id from 'history', e.g. 3)";
    if (name == "DIR") return " (a folder)";
    return "";
}

}  // namespace

std::string CommandNames(const CLI::App& tool) {
    std::string names;
    for (const CLI::App* command : tool.get_subcommands({}))
        names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

std::string UsageLine(const CLI::App& command) {
    if (!command.get_parent())
        return "usage: " + command.get_name() + " [--db DIR] COMMAND [OPTIONS]; the commands: " + CommandNames(command);
    std::string line = "usage: " + PathOf(command);
    // Arguments are collected apart so that they follow the options, whatever order the command
    // declares them in.
    std::string arguments;
    for (const CLI::Option* option : command.get_options()) {
        if (option == command.get_help_ptr()) continue;
        if (option->get_positional()) {
            const std::string name = option->get_name(true) + (Many(*option) ? "..." : "");
            arguments += " " + (option->get_required() ? name : "[" + name + "]");
            continue;
        }
        std::string names;
        for (const std::string& shortName : option->get_snames()) names += (names.empty() ? "-" : "|-") + shortName;
        for (const std::string& longName : option->get_lnames()) names += (names.empty() ? "--" : "|--") + longName;
        if (TakesValue(*option)) names += " " + option->get_option_text();
        line += " [" + names + "]";
    }
    line += arguments;
    std::string subcommands;
    for (const CLI::App* sub : command.get_subcommands({})) subcommands += (subcommands.empty() ? "" : "|") + sub->get_name();
    if (!subcommands.empty()) line += " [" + subcommands + " ...]";
    return line;
}

// `at` is the command reached so far and `given` counts the arguments seen for it. In "delete
// --db=x 0465", where delete declares --db, `at` moves to delete, the option is accepted with its
// value, and 0465 becomes the first argument.
std::optional<UsageMistake> FirstUsageMistake(const CLI::App& tool, const std::vector<std::string>& arguments) {
    // Help wins over every mistake, as it does in git and apt.
    for (const std::string& word : arguments) {
        if (word == "--") break;
        if (word == "-h" || word == "--help") return std::nullopt;
    }
    const CLI::App* at = &tool;
    bool onlyArguments = false;
    std::size_t given = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (!onlyArguments && word == "--") {
            onlyArguments = true;
            continue;
        }
        // A lone "-" is too short to be an option and falls through to the arguments.
        if (!onlyArguments && word.size() > 1 && word[0] == '-') {
            if (word[1] == '-') {
                const std::size_t equals = word.find('=');
                // In "--db=x" the equals sign is at index 4, so the name is the 4 - 2 = 2
                // characters after the dashes, "db".
                const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
                const CLI::Option* option = LongOption(*at, name);
                if (!option) return UsageMistake{"unknown option '" + Printable(word.substr(0, equals)) + "'", at};
                // The tool's own version option ends the check, since no command has to follow it.
                if (option->get_lnames().front() == "version" && at == &tool) return std::nullopt;
                if (!TakesValue(*option) && equals != std::string::npos)
                    return UsageMistake{"option '--" + name + "' takes no value", at};
                if (TakesValue(*option) && equals == std::string::npos) {
                    if (i + 1 == arguments.size())
                        return UsageMistake{"option '--" + name + "' needs a value: " + option->get_option_text(), at};
                    // Steps over the value, so that one beginning with "-" is not looked up as an
                    // option.
                    ++i;
                }
                continue;
            }
            // Short options may share a word. With a flag y and an option n that takes a value,
            // "-yn5" passes y and leaves "5" to n, while "-yn" makes the next word the value.
            for (std::size_t k = 1; k < word.size(); ++k) {
                const CLI::Option* option = ShortOption(*at, word[k]);
                if (!option) return UsageMistake{"unknown option '-" + Printable(word.substr(k, 1)) + "'", at};
                if (!TakesValue(*option)) continue;
                // The rest of the word is the value, else the next word.
                if (k + 1 == word.size()) {
                    if (i + 1 == arguments.size())
                        return UsageMistake{"option '-" + word.substr(k, 1) + "' needs a value: " + option->get_option_text(), at};
                    ++i;
                }
                break;
            }
            continue;
        }
        // A word can name a subcommand only before the first argument and before "--"; after that,
        // the same word is an argument.
        if (!onlyArguments && given == 0) {
            if (const CLI::App* command = Subcommand(*at, word)) {
                at = command;
                continue;
            }
        }
        if (at == &tool) return UsageMistake{"unknown command '" + Printable(word) + "'", at};
        if (++given > ArgumentRoom(*at)) return UsageMistake{"unexpected argument '" + Printable(word) + "'", at};
    }
    if (at == &tool) return UsageMistake{"a command is required", at};
    return std::nullopt;
}

std::optional<UsageMistake> MissingArgument(const CLI::App& tool) {
    const CLI::App* at = &tool;
    // Each round goes down to a subcommand that the parse has counted, until there is none, so the
    // deepest command given is the one checked.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const CLI::App* command : at->get_subcommands({})) {
            if (command->count() == 0) continue;
            at = command;
            deeper = true;
            break;
        }
    }
    for (const CLI::Option* option : at->get_options())
        if (option->get_positional() && option->get_required() && option->count() == 0)
            return UsageMistake{"missing " + option->get_name(true) + ValueHint(option->get_name(true)), at};
    return std::nullopt;
}

// Compares whole words without consulting the declared options, so it also gives an answer for a
// command line that holds mistakes.
bool AsksForJson(const std::vector<std::string>& arguments) {
    for (const std::string& word : arguments) {
        if (word == "--") return false;
        if (word == "--json") return true;
    }
    return false;
}

}  // namespace vardeck::cli
