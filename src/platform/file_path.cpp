/*
 * Builds paths from a base, folder names and a leaf, and turns them into text that leaves out the
 * base and any parent step.
 */
#include "platform/file_path.h"

namespace vardeck {

FolderPath FolderPath::Sub(std::string name) const {
    FolderPath sub = *this;
    sub.folders.push_back(std::move(name));
    return sub;
}

BasePath::BasePath(std::filesystem::path path) {
    // Computed before path is moved into Shared, as the move may leave it empty.
    std::string normal = path.lexically_normal().string();
    shared_ = std::make_shared<const Shared>(Shared{std::move(path), std::move(normal)});
}

std::string FolderPath::Display() const {
    std::string text;
    // The folder beside the base shows by its own name ("divr", as users know it).
    for (const auto& folder : folders)
        if (folder != kParentFolder) text += (text.empty() ? "" : "/") + folder;
    return text;
}

std::string FolderPath::Name() const {
    std::string text = Display();
    if (!text.empty()) return text;
    // A base such as "/" has no filename, so its full text stands in.
    return base.path().has_filename() ? base.path().filename().string() : base.string();
}

std::string FilePath::Display() const {
    std::string text = folder.Display();
    return text.empty() ? leaf : text + "/" + leaf;
}

FilePath In(const FolderPath& folder, std::string leaf) { return FilePath{folder, std::move(leaf)}; }

bool IsUnsafeComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return true;
    // The explicit length 3 keeps the NUL in the set, which would otherwise end at the backslash.
    return name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
}

}  // namespace vardeck
