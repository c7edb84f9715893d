#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "files/run_record.h"

namespace vardeck::cli {

// A whole number written in decimal digits alone (no sign, no spaces), from
// `least` to `most`; nullopt for anything else.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t least, std::uint64_t most);

// A run id as `history` shows it: 1 and up.
std::optional<vardeck::RunId> ParseRunId(std::string_view text);

// What a command says of a run id it cannot take: "--before takes a run id
// from 'history', e.g. 3".
inline constexpr const char* kRunIdTakes = " takes a run id from 'history', e.g. 3";

}  // namespace vardeck::cli
