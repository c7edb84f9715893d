/*
 * Creates scratch folders, fills them with database files and reads trees back for comparison.
 * Each builder method writes its file at once and returns the builder, so there is no closing
 * step, and a later call for the same name replaces the earlier file. Contents are not checked
 * against each other, which lets a test describe a contradictory database.
 */
#include "support/database_builder.h"
#include "support/new_scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vardeck::test {

ScratchFolder::ScratchFolder(Place place) {
    root_ = NewScratchFolder(place == Place::InMemory);
    // Only "data" is made here; "divr" appears when the first file is written into it.
    std::filesystem::create_directories(data());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal instead of throwing, which would
    // end the program from inside a destructor.
    std::filesystem::remove_all(root_, ignored);
}

void WriteBytes(const std::filesystem::path& path, const Bytes& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // Also covers a failed open, since writing to a failed stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators take every byte, whitespace included; an empty file gives an empty
    // vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TreeSnapshot Snapshot(const std::filesystem::path& folder) {
    TreeSnapshot snapshot;
    // A missing folder counts as empty; the iterator below would throw on it.
    if (!std::filesystem::exists(folder)) return snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        // The folder lock's hidden file on Windows stays after a run, empty.
        if (entry.is_regular_file() && !entry.is_symlink() && entry.path().filename() != ".vardeck-lock")
            snapshot[std::filesystem::relative(entry.path(), folder).generic_string()] = ReadBytes(entry.path());
    return snapshot;
}

TreeSnapshot BackupCopies(const std::filesystem::path& backupFolder) {
    TreeSnapshot copies = Snapshot(backupFolder);
    // Matches only at the top of the backup folder; a ".history" folder deeper down stays in the
    // result.
    std::erase_if(copies, [](const auto& entry) { return entry.first.starts_with(".history/"); });
    return copies;
}

DatabaseBuilder::DatabaseBuilder(std::filesystem::path dataFolder) : folder_(std::move(dataFolder)) {
    std::filesystem::create_directories(folder_);
}

namespace {

std::string Padded(std::int32_t number) {
    char text[16];
    // Pads to at least four digits without cutting longer numbers: 12 gives "0012", 12345 stays as
    // it is.
    std::snprintf(text, sizeof text, "%4.4u", static_cast<unsigned>(number));
    return text;
}

}  // namespace

DatabaseBuilder& DatabaseBuilder::units(const std::vector<std::pair<std::string, std::string>>& codeAndStatus) {
    std::vector<Bytes> records;
    for (const auto& [code, status] : codeAndStatus) records.push_back(Concat({Text(code), Text(status)}));
    return file("units.dir", RecordFile(records));
}

DatabaseBuilder& DatabaseBuilder::structs(const std::vector<std::string>& codes) {
    std::vector<Bytes> records;
    // The filler differs from record to record (0x5300, 0x5301 and so on), so records that get
    // mixed up can be told apart.
    for (std::size_t i = 0; i < codes.size(); ++i)
        records.push_back(Concat({Text(codes[i]), Int32(static_cast<std::int32_t>(0x5300 + i))}));
    return file("struct.dir", RecordFile(records));
}

DatabaseBuilder& DatabaseBuilder::dets(const std::vector<std::int32_t>& numbers) {
    return file("dets.dir", NumberListFile(numbers));
}

DatabaseBuilder& DatabaseBuilder::links(const std::vector<std::int32_t>& numbers) {
    return file("links.dir", NumberListFile(numbers));
}

DatabaseBuilder& DatabaseBuilder::detector(std::int32_t number, const std::string& owner) {
    // The owner starts at offset 0 here, but at offset 4 in a link file, after the number.
    return file("det0" + Padded(number) + ".dta", Concat({Text(owner), Text("det-data")}));
}

DatabaseBuilder& DatabaseBuilder::link(std::int32_t number, const std::string& owner) {
    return file("link" + Padded(number) + ".dta", Concat({Int32(number), Text(owner), Text("link-data")}));
}

DatabaseBuilder& DatabaseBuilder::section(const std::string& number, const std::vector<std::string>& members) {
    return file("scf0" + number + ".cfg", CodeListFile(members));
}

DatabaseBuilder& DatabaseBuilder::numberList(const std::string& name, const std::vector<std::int32_t>& values) {
    return file(name, NumberListFile(values));
}

DatabaseBuilder& DatabaseBuilder::history(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& slotAndConfig) {
    std::vector<Bytes> records;
    // Eight bytes a record, with the slot at offset 0 and the configuration at offset 4; the other
    // bytes are fixed filler.
    for (const auto& [slot, config] : slotAndConfig) records.push_back(Bytes{slot, 0xA1, 0xA2, 0xA3, config, 0xB1, 0xB2, 0xB3});
    return file("hist.dir", RecordFile(records));
}

DatabaseBuilder& DatabaseBuilder::todh(const Bytes& slots) { return file("todh.tab", slots); }

DatabaseBuilder& DatabaseBuilder::route(const std::string& name, std::int32_t section) {
    Bytes head(20, 0x52);
    // The parent is taken from the path as given, so the data folder must be passed without a
    // trailing slash for "divr" to land beside it.
    WriteBytes(folder_.parent_path() / "divr" / name, Concat({head, Int32(section), Text("route")}));
    return *this;
}

DatabaseBuilder& DatabaseBuilder::file(const std::string& relativeName, const Bytes& content) {
    // Sub-folders in the name are created as needed.
    WriteBytes(folder_ / relativeName, content);
    return *this;
}

}  // namespace vardeck::test
