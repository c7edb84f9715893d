// The input is the whole of a diversion route file, and then of todh.tab.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "db/names.h"
#include "files/list_helpers.h"
#include "fuzz_input.h"

using namespace vardeck;
using namespace vardeck::fuzz;

namespace {

// A file exactly as long as the block must load; one byte less must fail. Closing is tested before
// the outcome is judged, so a failing read must close its file too.
void CheckReadBlock(MemoryFileSystem& fs, const FilePath& path, const Bytes& file, std::size_t count) {
    // The filler makes bytes that ReadBlock leaves untouched differ from the file, unless the file
    // holds 0xEE there.
    Bytes block(count, 0xEE);
    const auto failure = FailureOf([&] { ReadBlock(fs, path, block); });
    Require(fs.OpenFiles() == 0, "ReadBlock closes the file");
    if (file.size() < count)
        Require(failure == "rdtab", "a file shorter than the block fails with \"rdtab\"");
    else
        Require(!failure && std::equal(block.begin(), block.end(), file.begin()),
                "the block holds the file's first bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, data + size);
    MemoryFileSystem fs;
    DatabaseFolder db(fs, "/fuzz/data");
    const FilePath route = In(db.Routes(), "div00012.rte");
    fs.Put(route.folder, route.leaf, file);
    fs.Put(db.Root(), "todh.tab", file);

    // A 100-byte input must fill the 24-byte block and fail for the 672-byte one.
    CheckReadBlock(fs, route, file, 24);
    CheckReadBlock(fs, names::TodhTab(db), file, 672);
    return 0;
}
