/*
 * Turns file paths into small keys: a folder gets a number when first met, and a file is that
 * number with its folded leaf. KeyOf adds an unknown folder while FoundKeyOf only looks it up, and
 * both compare folders by the text FolderKeyOf builds.
 */
#include "files/file_keys.h"

#include "platform/folded_name_index.h"
#include "platform/text_case.h"

namespace vardeck {

std::string FileKeys::FolderKeyOf(const FolderPath& folder) {
    std::string key = folder.base.normal();
    // Appended in two steps: g++ 12 at -O3 takes "/" + name for an overlapping copy (-Wrestrict).
    for (const std::string& name : folder.folders) {
        key += '/';
        key += FoldCase(name);
    }
    return key;
}

std::size_t FileKeys::Hash::operator()(const Key& key) const noexcept { return FoldedNameIndex::HashOf(key.leaf, key.folder); }

std::uint32_t FileKeys::FolderIndexOf(const FolderPath& folder) {
    // The size before the insert is the new folder's index, so map and vector must grow together.
    const auto [place, added] =
        folderIndexes_.try_emplace(FolderKeyOf(folder), static_cast<std::uint32_t>(folders_.size()));
    if (added) folders_.push_back(folder);
    return place->second;
}

FileKeys::Key FileKeys::KeyOf(const FilePath& file) { return {FolderIndexOf(file.folder), FoldCase(file.leaf)}; }

std::optional<FileKeys::Key> FileKeys::FoundKeyOf(const FilePath& file) const {
    const auto place = folderIndexes_.find(FolderKeyOf(file.folder));
    if (place == folderIndexes_.end()) return std::nullopt;
    return Key{place->second, FoldCase(file.leaf)};
}

}  // namespace vardeck
