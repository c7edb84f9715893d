#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vardeck::test {

// vardeck-hold (hold_main.cpp) in a process of its own, holding a folder's
// lock or a file with sharing denied for as long as this lives: another
// program of the traffic system, as Windows sees it.
class HoldingProcess {
public:
    // Waits until the process holds what it was asked to, or has given up.
    explicit HoldingProcess(const std::vector<std::string>& arguments);
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // It said "held"; false when it could not hold it (and has ended).
    bool Holds() const { return holds_; }

private:
    void* process_ = nullptr;
    void* input_ = nullptr;  // closing it ends the hold
    bool holds_ = false;
};

// The file held by another process: vardeck-hold file FOLDER NAME.
inline std::vector<std::string> HoldFile(const std::filesystem::path& folder, const std::string& name) {
    return {"file", folder.string(), name};
}
// The folder's lock held by another run: vardeck-hold lock FOLDER.
inline std::vector<std::string> HoldLock(const std::filesystem::path& folder) { return {"lock", folder.string()}; }

// Puts a link to the folder `target` at `link`, as a reparse point: by
// CreateSymbolicLinkW where Windows grants it, under wine by a Linux
// symlink (which wine shows as a folder with the reparse point attribute).
// False where neither could be made.
bool MakeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target);

}  // namespace vardeck::test
