#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/failure.h"
#include "db/message_sink.h"
#include "platform/memory_file_system.h"

// Shared by the fuzz targets: how an input becomes files, an independent
// reading of the file formats to check the readers against, and the check
// that turns a broken promise into a finding.
namespace vardeck::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Inputs that describe several files separate them with this text.
inline constexpr std::string_view kDelimiter = "|FILE|";
std::vector<Bytes> SplitParts(const std::uint8_t* data, std::size_t size);

// A part's first byte, taken modulo 4, says how its file is served: 0 present,
// 1 locked, 2 read-only, 3 missing. The file's bytes follow it.
struct FilePart {
    std::optional<MemoryFileState> state;  // none: the file is missing
    Bytes bytes;
};
FilePart DecodeFilePart(const Bytes& part);

// Stops the run with a finding (libFuzzer saves the input) when the check fails.
void Require(bool holds, std::string_view promise);

// The formats read afresh, independent of the code under test.
std::optional<std::int32_t> Int32At(const Bytes& bytes, std::size_t offset);  // none past the end
std::string CodeAt(const Bytes& bytes, std::size_t offset);                   // four bytes as they are
std::string NumberTextOf(std::int32_t stored);                                // "%4.4u"
Bytes CountedBytes(const std::vector<std::string>& entries);                  // byte count + entries

// Keeps every message the readers show.
class CollectingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Runs the call: the failure's text, or none when it succeeded. Any exception
// other than a Failure passes through and ends the run as a finding.
template <class Call>
std::optional<std::string> FailureOf(Call&& call) {
    try {
        call();
        return std::nullopt;
    } catch (const Failure& failure) {
        return std::string(failure.what());
    }
}

}  // namespace vardeck::fuzz
