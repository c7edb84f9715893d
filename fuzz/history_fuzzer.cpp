// The input is the whole of hist.dir.

#include <cstddef>
#include <cstdint>

#include "db/loaders.h"
#include "fuzz_input.h"

using namespace vardeck;
using namespace vardeck::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, data + size);
    MemoryFileSystem fs;
    DatabaseFolder db(fs, "/fuzz/data");
    fs.Put(db.Root(), "hist.dir", file);
    DatabaseModel model;
    model.HistRecords.resize(3);
    model.HistCount = 3;

    const auto failure = FailureOf([&] { LoadHistory(db, model); });
    Require(fs.OpenFiles() == 0, "LoadHistory closes hist.dir");

    // hist.dir is read without a length test: a file too short for its byte
    // count may fail or end its records at the end of the file.
    const auto byteCount = Int32At(file, 0);
    const std::int64_t promised = byteCount ? *byteCount / 8 : 0;
    const auto held = static_cast<std::int64_t>(file.size() < 4 ? 0 : (file.size() - 4) / 8);
    if (promised < 0) {
        Require(failure == "rdhist", "a negative record count fails with \"rdhist\"");
        return 0;
    }
    if (failure) {
        Require(*failure == "rdhist", "LoadHistory fails only with \"rdhist\"");
        Require(!byteCount || promised > held, "a hist.dir that holds its records loads");
        return 0;
    }
    Require(model.HistCount >= 0 && model.HistRecords.size() == static_cast<std::size_t>(model.HistCount),
            "HistRecords holds HistCount records");
    Require(model.HistCount == std::min(promised, held),
            "HistCount is the byte count's records, or as many as a short file holds");
    for (std::size_t i = 0; i < model.HistRecords.size(); ++i)
        Require(std::equal(model.HistRecords[i].begin(), model.HistRecords[i].end(), file.begin() + 4 + 8 * i),
                "each record is the file's eight bytes, in file order");
    return 0;
}
