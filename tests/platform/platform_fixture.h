#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "support/bytes.h"
#include "support/database_builder.h"
#include "support/held_lock.h"
#include "support/folders_afresh.h"

namespace vardeck::test {

// The whole content of a file read through the file system, or the error of the open.
struct ReadResult {
    IoCondition failure = IoCondition::None;
    std::string text;
    bool operator==(const ReadResult&) const = default;
};

inline ReadResult ReadThrough(FileSystem& fs, const FilePath& file, OpenMode mode = OpenMode::ReadExclusive) {
    std::unique_ptr<ReadableFile> opened;
    if (IoStatus status = fs.Open(file, mode, &opened); !status.ok()) return {status.condition, {}};
    std::string text(opened->Size(), '\0');
    std::size_t got = 0;
    if (IoStatus status = opened->Read(text.data(), text.size(), &got); !status.ok()) return {status.condition, {}};
    text.resize(got);
    return {IoCondition::None, text};
}

inline std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

inline std::string ReadText(const std::filesystem::path& path) {
    Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every file below the folder with its content, hidden ones included.
inline std::string Describe(const TreeSnapshot& snapshot) {
    std::string text;
    for (const auto& [name, bytes] : snapshot) text += name + "=" + std::string(bytes.begin(), bytes.end()) + "\n";
    return text;
}

// The names in the folder as the operating system lists them, symlinks and
// folders included (to show that no second name was created).
inline std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vardeck::test
