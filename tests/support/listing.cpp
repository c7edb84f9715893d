/*
 * Lists a folder for a test; a failed listing is recorded as a non-fatal failure, so the caller
 * still gets the names vector back.
 */
#include "support/listing.h"

#include <gtest/gtest.h>

namespace vardeck::test {

std::vector<std::string> Listed(FileSystem& fs, const FolderPath& folder, const NamePattern& pattern) {
    std::vector<std::string> names;
    const IoStatus status = fs.List(folder, pattern, &names);
    EXPECT_TRUE(status.ok()) << "listing " << folder.Name() << ": " << status.Text();
    return names;
}

}  // namespace vardeck::test
