/*
 * Turns folder paths into open folders and does the work that concerns a folder as a whole:
 * listing, creating, measuring free space, clearing leftovers and locking. FolderOf walks from the
 * base folder down, taking each step from folders_ or having Opened open and store it. ListingOf
 * reads a folder once and keeps the result in its Folder, and NoteCreated and NoteRemoved carry
 * the program's own changes into it. Locate builds on FolderOf to give the file calls their
 * Target.
 */
#include <vector>

#include "platform/temporary_name.h"
#include "platform/text_case.h"
#include "platform/win32/win32_file_system.h"

namespace vardeck {
namespace {

using win32::Handle;

// A map key for the base folder: its path as the user gave it.
std::string BaseKey(const FolderPath& folder) {
    // The wide characters are copied as raw bytes, two for each: "C:\a" makes a key of 8 bytes.
    // Nothing is folded or made absolute, so two spellings of one base folder are two entries.
    const std::wstring& path = folder.base.path().native();
    return std::string(reinterpret_cast<const char*>(path.data()), path.size() * sizeof(wchar_t));
}

// Asked twice: the first call gives the room needed with the terminating null, the second the
// length without it. For "C:\data" that is 8 and then 7, and the string is cut to 7. An empty path
// stands for the current folder. A second answer that no longer fits, as when the current folder
// changed in between, counts as a failure.
std::optional<std::wstring> FullPath(const std::wstring& path) {
    const wchar_t* asked = path.empty() ? L"." : path.c_str();
    const DWORD length = GetFullPathNameW(asked, 0, nullptr, nullptr);
    if (length == 0) return std::nullopt;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(asked, length, full.data(), nullptr);
    if (written == 0 || written >= length) return std::nullopt;
    full.resize(written);
    return full;
}

// The path of the folder the handle holds, as the system reached it.
std::optional<std::wstring> FinalPath(HANDLE folder) {
    const DWORD length = GetFinalPathNameByHandleW(folder, nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
    std::wstring path(length, L'\0');
    const DWORD written = GetFinalPathNameByHandleW(folder, path.data(), length, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= length) return std::nullopt;
    path.resize(written);
    return path;
}

// Works on the text alone. "\\?\C:\data\plans" gives "\\?\C:\data"; "\\?\C:\data" is cut to
// "\\?\C:" and gets its separator back, since a drive without one does not name its root. A path
// without a separator is returned as it is.
std::wstring ParentOf(const std::wstring& path) {
    std::wstring parent = path;
    while (parent.size() > 1 && parent.back() == L'\\') parent.pop_back();
    const std::size_t cut = parent.find_last_of(L'\\');
    if (cut == std::wstring::npos) return parent;
    parent.resize(cut);
    // A drive's root keeps its separator ("\\?\C:\").
    if (!parent.empty() && parent.back() == L':') parent += L'\\';
    return parent;
}

FolderListing::Type TypeOf(const WIN32_FIND_DATAW& found) {
    const DWORD attributes = found.dwFileAttributes;
    // Tested before the folder attribute, because a link to a folder carries both and must not
    // pass for a folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderListing::Type::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FolderListing::Type::Folder;
    // Hidden and system files are no ordinary files: no search finds them.
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE))
        return FolderListing::Type::Other;
    return FolderListing::Type::Regular;
}

// Calls visit(name, entry) for every entry of the folder in the order the
// system lists them; a failure of the listing (also one cut short) is returned.
template <typename Visit>
IoStatus ForEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW found{};
    const std::wstring mask = win32::Joined(folder, L"*");
    // FindExInfoBasic leaves out the short 8.3 names, which nothing here reads, and the large
    // fetch takes more entries per call to the system.
    HANDLE search = FindFirstFileExW(mask.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." entry, so an empty one matches nothing at all. That is a
        // folder without entries, not a failure.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? IoStatus::Ok() : win32::StatusOf(error);
    }
    DWORD error = ERROR_SUCCESS;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") visit(name, found);
    } while (FindNextFileW(search, &found) || (error = GetLastError()) != ERROR_NO_MORE_FILES);
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? IoStatus::Ok() : win32::StatusOf(error);
}

}  // namespace

// Opens one folder and stores it in folders_, which owns it. The pointer returned stays good while
// other folders are added, since the map holds each Folder by unique_ptr, but not once the map is
// cleared. Storing under a key in use would destroy the Folder there, so FolderOf calls this only
// after its lookup has found none.
Win32FileSystem::Folder* Win32FileSystem::Opened(std::string key, std::wstring path, IoStatus* failure) {
    // wine opens the folder a Linux symlink leads to even with FILE_FLAG_OPEN_REPARSE_POINT, and
    // only the name's own attributes tell it is a link; Windows tells it by the handle too.
    const DWORD named = GetFileAttributesW(path.c_str());
    if (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT)) {
        *failure = IoStatus::Failed(IoCondition::NotFound);
        return nullptr;
    }
    // Held without sharing its deletion: the folder stays where it is while the command works in it.
    Handle handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) {
        *failure = win32::LastStatus();
        // A file standing where a folder is asked for means that there is no such folder, so
        // callers have one condition to test for.
        if (failure->Is(IoCondition::NotFolder)) *failure = IoStatus::Failed(IoCondition::NotFound);
        return nullptr;
    }
    // FILE_FLAG_BACKUP_SEMANTICS allows a folder to be opened but does not demand one: an ordinary
    // file opens just as well and is refused here.
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        *failure = IoStatus::Failed(IoCondition::NotFound);
        return nullptr;
    }
    // The key is copied into the Folder here and moved into the map on the next line; the order
    // matters, as the move leaves it empty.
    auto folder = std::make_unique<Folder>(Folder{key, std::move(path), std::move(handle), info.dwVolumeSerialNumber, {}});
    return folders_.insert_or_assign(std::move(key), std::move(folder)).first->second.get();
}

// Each step has its own key, made of the one before it, a slash and the folded name: base B with
// the sub-folders Plans and Old is stored as B, B/Plans and B/Plans/Old, each name folded. A later
// call for B/Plans/New then opens New alone. A folder reached by two different ways has an entry,
// and a listing, for each.
Win32FileSystem::Folder* Win32FileSystem::FolderOf(const FolderPath& folder, IoStatus* failure) {
    std::string key = BaseKey(folder);
    auto known = folders_.find(key);
    Folder* current = known == folders_.end() ? nullptr : known->second.get();
    if (!current) {
        // The folder the user chose may be reached through a link: followed once, to where it leads.
        const std::optional<std::wstring> full = FullPath(folder.base.path().native());
        if (!full) {
            *failure = win32::LastStatus();
            return nullptr;
        }
        // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so the system follows the links. This
        // handle serves only to learn where they lead; the folder is then opened again by that
        // path, to be held.
        Handle reached(CreateFileW(win32::LongPath(*full).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        std::optional<std::wstring> final = reached.valid() ? FinalPath(reached.get()) : std::nullopt;
        // wine cannot tell the final path of a folder deeper than MAX_PATH: the path as given stands.
        if (!final && reached.valid() && GetLastError() == ERROR_MORE_DATA) final = *full;
        if (!final) {
            *failure = win32::LastStatus();
            // FinalPath can also give up without a system error, which would leave an Ok status
            // beside a null folder. Callers that read failure would take that for success.
            if (failure->ok() || failure->Is(IoCondition::NotFolder)) *failure = IoStatus::Failed(IoCondition::NotFound);
            return nullptr;
        }
        // Opened refuses links, so it is given the path they led to and not the one the user
        // chose.
        current = Opened(key, win32::LongPath(*final), failure);
        if (!current) return nullptr;
    }
    // The folder reached so far is held open without sharing its deletion, so its path still leads
    // to it while the next one is opened below it.
    for (const std::string& component : folder.folders) {
        const std::string subKey = key + "/" + FoldCase(component);
        auto found = folders_.find(subKey);
        Folder* sub = found == folders_.end() ? nullptr : found->second.get();
        if (!sub) {
            std::wstring path;
            if (component == kParentFolder) {
                // Taken from the path actually reached: where the base C:\link leads to
                // D:\data\plans, its parent is D:\data and not the root of C:.
                path = ParentOf(current->path);
            } else {
                const std::optional<std::wstring> name = win32::NamesNoFile(component) ? std::nullopt : win32::Wide(component);
                if (!name) {
                    *failure = IoStatus::Failed(IoCondition::NotFound);
                    return nullptr;
                }
                path = win32::Joined(current->path, *name);
            }
            sub = Opened(subKey, std::move(path), failure);
            if (!sub) return nullptr;
        }
        key = subKey;
        current = sub;
    }
    return current;
}

FolderListing* Win32FileSystem::ListingOf(Folder& folder, IoStatus* failure) {
    // Read once and then kept as long as the Folder. What other programs add or remove later is
    // not seen until a new session has the folder opened again.
    if (folder.listing) return &*folder.listing;
    FolderListing listing;
    const IoStatus status = ForEachEntry(folder.path, [&](std::wstring_view name, const WIN32_FIND_DATAW& found) {
        // A name the ANSI code page cannot write is no name the program can handle.
        if (const std::optional<std::string> ansi = win32::Ansi(name)) listing.Listed(*ansi, TypeOf(found));
    });
    // A listing that failed is not stored, so the next call reads the folder anew instead of
    // working from a part of it.
    if (!status.ok()) {
        *failure = status;
        return nullptr;
    }
    listing.Indexed();
    folder.listing = std::move(listing);
    return &*folder.listing;
}

// Finds the folder and builds the path, but does not look whether the file exists: that shows when
// the path is used. The name in the Target is the leaf as it was given; the letter case on the
// disk comes from ActualName.
std::optional<Win32FileSystem::Target> Win32FileSystem::Locate(const FilePath& file, IoStatus* failure) {
    Folder* folder = FolderOf(file.folder, failure);
    if (!folder) return std::nullopt;
    const std::optional<std::wstring> name = win32::NamesNoFile(file.leaf) ? std::nullopt : win32::Wide(file.leaf);
    if (!name) {
        *failure = IoStatus::Failed(IoCondition::NotFound);
        return std::nullopt;
    }
    return Target{folder, win32::Joined(folder->path, *name), file.leaf};
}

std::optional<std::string> Win32FileSystem::ActualName(Folder& folder, const std::string& leaf) {
    // With a listing at hand the disk is not asked. The exact name goes first, and another letter
    // case counts only where that is missing.
    if (folder.listing) {
        if (folder.listing->TypeOf(leaf)) return leaf;
        return folder.listing->FindIgnoringCase(leaf);
    }
    const std::optional<std::wstring> name = win32::Wide(leaf);
    if (!name) return std::nullopt;
    // Without a listing a search for this one name is cheaper than reading the whole folder, and
    // it returns the name as stored: "PLAN.TXT" finds "Plan.txt". The leaf must hold no wildcard,
    // which the search would take as a pattern.
    WIN32_FIND_DATAW found{};
    const std::wstring path = win32::Joined(folder.path, *name);
    HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return win32::Ansi(found.cFileName);
}

// Without a listing there is nothing to bring up to date: the first ListingOf will read the entry
// from the disk. With one, a change left out here would stay unknown to List for the rest of the
// session.
void Win32FileSystem::NoteCreated(Folder& folder, const std::string& name, FolderListing::Type type) {
    if (folder.listing) folder.listing->Added(name, type);
}

void Win32FileSystem::NoteRemoved(Folder& folder, const std::string& name) {
    if (folder.listing) folder.listing->Removed(name);
}

// Creates the last folder of the path alone: its parent must exist already, and the failure to
// reach the parent is returned otherwise. A folder that is there already is a success. The new
// folder is not opened here; the next FolderOf does that.
IoStatus Win32FileSystem::CreateFolder(const FolderPath& folder) {
    IoStatus failure;
    if (FolderOf(folder, &failure)) return IoStatus::Ok();
    // With no sub-folders the path is the base folder itself, which is not created: the failure to
    // reach it is the answer.
    if (folder.folders.empty()) return failure;
    FolderPath parentPath = folder;
    const std::string leaf = parentPath.folders.back();
    parentPath.folders.pop_back();
    Folder* parent = FolderOf(parentPath, &failure);
    if (!parent) return failure;
    // The parent of a folder is there or it is not; it is no name that could be created.
    if (leaf == kParentFolder) return IoStatus::Failed(IoCondition::NotFound);
    const std::optional<std::wstring> name = win32::NamesNoFile(leaf) ? std::nullopt : win32::Wide(leaf);
    if (!name) return IoStatus::NameRefused();
    const std::wstring path = win32::Joined(parent->path, *name);
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (error != ERROR_ALREADY_EXISTS) return win32::StatusOf(error);
        // The name can be taken although FolderOf failed: another program may have made the folder
        // since, which serves as well, or a file or a link bears the name, which FolderOf does not
        // accept as a folder.
        const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                              !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        return isFolder ? IoStatus::Ok() : IoStatus::NameTaken();
    }
    NoteCreated(*parent, leaf, FolderListing::Type::Folder);
    return IoStatus::Ok();
}

// A null listing goes with Ok where the folder is missing and with a failure where it could not be
// read. Callers therefore test the pointer before using it, not the status alone.
IoStatus Win32FileSystem::ListingOfFolder(const FolderPath& folder, FolderListing** listing) {
    *listing = nullptr;
    IoStatus failure;
    Folder* opened = FolderOf(folder, &failure);
    if (!opened) return failure.Is(IoCondition::NotFound) ? IoStatus::Ok() : failure;
    *listing = ListingOf(*opened, &failure);
    return *listing ? IoStatus::Ok() : failure;
}

IoStatus Win32FileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    // Emptied first, so a missing folder and a failure both leave no names from an earlier call.
    names->clear();
    FolderListing* listing = nullptr;
    const IoStatus status = ListingOfFolder(folder, &listing);
    // Every entry's type came with the listing.
    if (listing) *names = listing->Matching(pattern, [](std::string_view) { return FolderListing::Type::Other; });
    return status;
}

IoStatus Win32FileSystem::ListEntries(const FolderPath& folder, const NamePattern& pattern,
                                      std::vector<std::string>* names) {
    names->clear();
    FolderListing* listing = nullptr;
    const IoStatus status = ListingOfFolder(folder, &listing);
    if (listing) *names = listing->MatchingAnyType(pattern);
    return status;
}

// Every file was flushed before it took its name, and every name was given
// with MOVEFILE_WRITE_THROUGH: there is nothing left to make durable.
IoStatus Win32FileSystem::Sync(const FolderPath& folder) {
    IoStatus failure;
    // What remains to be told is whether the folder can be reached at all; a missing one is a
    // failure here, unlike in List.
    return FolderOf(folder, &failure) ? IoStatus::Ok() : failure;
}

IoStatus Win32FileSystem::FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) {
    IoStatus failure;
    Folder* opened = FolderOf(folder, &failure);
    if (!opened) return failure;
    // Of the three figures, available is the one that counts: it respects a quota on the user,
    // which the free space of the whole volume does not.
    ULARGE_INTEGER available{}, total{}, free{};
    const std::wstring path = win32::Joined(opened->path, L"");
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, &free)) return win32::LastStatus();
    *bytes = available.QuadPart;
    *blockSize = 4096;
    // GetDiskFreeSpaceW wants the root of a volume, so that is looked up first. The block is one
    // cluster: 128 sectors of 512 bytes make 65536. Where either call fails, the 4096 set above
    // stands and the result is still Ok, since the free space is known by then.
    wchar_t volume[MAX_PATH + 1] = {};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (GetVolumePathNameW(path.c_str(), volume, MAX_PATH) &&
        GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
        sectorsPerCluster * bytesPerSector > 0)
        *blockSize = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
    return IoStatus::Ok();
}

// Only the program's own temporaries go: a user's file of a similar name stays.
// A missing folder holds none.
IoStatus Win32FileSystem::RemoveLeftovers(const FolderPath& folder) {
    IoStatus failure;
    Folder* opened = FolderOf(folder, &failure);
    if (!opened) return failure.Is(IoCondition::NotFound) ? IoStatus::Ok() : failure;
    // Gathered first and deleted once the search is closed, so the folder does not change while it
    // is being listed. Both forms of the name are kept: the wide one for the path, the ANSI one
    // for the listing.
    std::vector<std::pair<std::wstring, std::string>> leftovers;
    const IoStatus listed = ForEachEntry(opened->path, [&](std::wstring_view name, const WIN32_FIND_DATAW& found) {
        const std::optional<std::string> ansi = win32::Ansi(name);
        if (ansi && IsTemporaryName(*ansi) && win32::IsOrdinaryFile(found.dwFileAttributes))
            leftovers.emplace_back(name, *ansi);
    });
    if (!listed.ok()) return listed;
    for (const auto& [name, ansi] : leftovers) {
        const std::wstring path = win32::Joined(opened->path, name);
        // DeleteFileW refuses a read-only file, and a temporary may already bear the attributes of
        // the file it was to replace.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A leftover that cannot be deleted is passed over and stays in the listing, as it is
        // still there. It does not make the call fail.
        if (DeleteFileW(path.c_str())) NoteRemoved(*opened, ansi);
    }
    return IoStatus::Ok();
}

namespace {

// Owns the handle through which the lock was taken. The lock lasts as long as this object and does
// not depend on the folder session; Windows also ends it when the process does.
class LockedFolder : public FolderLock {
public:
    explicit LockedFolder(Handle file) : file_(std::move(file)) {}

private:
    Handle file_;  // closing it ends the lock
};

}  // namespace

IoStatus Win32FileSystem::LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) {
    IoStatus failure;
    Folder* opened = FolderOf(folder, &failure);
    if (!opened) return failure;
    const std::wstring path = win32::Joined(opened->path, kLockFileName);
    // Opened with everything shared, so another run can open the file as well and is refused at
    // the lock itself. OPEN_ALWAYS creates the file for the first run and reuses it afterwards.
    Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!file.valid()) return win32::LastStatus();
    // Zeroed, it sets the start of the range at offset 0; the length passed below is 1 byte.
    // Windows lets a range past the end of a file be locked, so the file can stay empty. Runs
    // exclude each other only if they lock the same byte.
    OVERLAPPED whole{};
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const IoStatus status = win32::LastStatus();
        // LockFileEx, told not to wait, may report a range held by another run as
        // ERROR_IO_PENDING, which arrives here as Other. It is turned into Locked so that the
        // caller can tell a folder in use from a real failure.
        return status.Is(IoCondition::Other) && status.code == ERROR_IO_PENDING ? IoStatus::Failed(IoCondition::Locked)
                                                                               : status;
    }
    *lock = std::make_unique<LockedFolder>(std::move(file));
    return IoStatus::Ok();
}

}  // namespace vardeck
