/*
 * Sets up what the window tests run on: a disk whose free room can be set, the folders of a site,
 * and a desk with its preset selection.
 */
#include "desk.h"

#include "support/small_database.h"

namespace vardeck::test {

IoStatus DiskWithRoom::FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) {
    if (!room) return ForwardingFileSystem::FreeSpace(folder, bytes, blockSize);
    *bytes = *room;
    *blockSize = 4096;
    return IoStatus::Ok();
}

Site::Site() {
    WriteSmallDatabase(data);
    std::filesystem::create_directories(elsewhere);
}

// The selection is in place before a test can run the first handler.
Desk::Desk(const std::filesystem::path& start, std::optional<StringList> selection) : ws(paced, messages, start) {
    form.Selection = std::move(selection);
}

}  // namespace vardeck::test
