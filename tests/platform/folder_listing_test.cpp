/*
 * Checks FolderListing against PlainListing, a slow model that answers by walking its entries from
 * the front. One long random run applies the same additions and removals to both and compares
 * their lookups on the way, and their pattern searches after every thousand steps. The order of
 * the names counts, so the vectors are compared unsorted.
 */
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/text_case.h"

namespace vardeck {
namespace {

// What the listing must answer, found by reading every entry in listing order.
struct PlainListing {
    struct Entry {
        std::string name;
        FolderListing::Type type;
        bool removed = false;
    };
    // In listing order. Removed entries stay in place, marked, and are skipped by every search.
    std::vector<Entry> entries;

    Entry* Exact(const std::string& name) {
        for (Entry& entry : entries)
            if (!entry.removed && entry.name == name) return &entry;
        return nullptr;
    }
    // A name still present keeps its place and only takes the new type. A removed name is not
    // revived but appended, so it comes last.
    void Added(const std::string& name, FolderListing::Type type) {
        if (Entry* entry = Exact(name))
            entry->type = type;
        else
            entries.push_back({name, type});
    }
    void Removed(const std::string& name) {
        if (Entry* entry = Exact(name)) entry->removed = true;
    }
    // When several names differ only in case, the one listed first wins.
    std::optional<std::string> FindIgnoringCase(const std::string& name) const {
        for (const Entry& entry : entries)
            if (!entry.removed && SameTextIgnoringCase(entry.name, name)) return entry.name;
        return std::nullopt;
    }
    std::vector<std::string> Matching(const NamePattern& pattern) const {
        std::vector<std::string> names;
        for (const Entry& entry : entries)
            if (!entry.removed && entry.name.front() != '.' && entry.type == FolderListing::Type::Regular &&
                pattern.Matches(entry.name))
                names.push_back(entry.name);
        return names;
    }
};

// Thousands of names added and removed in mixed letter case, so that the
// index is sorted anew many times: every answer is the plain search's.
TEST(FolderListingTest, AnswersAsASearchOfTheEntriesInListingOrder) {
    FolderListing listing;
    PlainListing plain;
    // A fixed seed, so a failure comes back at the same step on the next run.
    std::mt19937 random(7);
    auto someName = [&] {
        // Names alike in their first eight bytes, or twelve, told apart after them.
        static const char* const endings[] = {".dta", ".dtb", ".d", "", ".dta.old", ".dta.older"};
        std::string name = "det" + std::to_string(random() % 3000) + endings[random() % 6];
        for (char& c : name)
            if (random() % 4 == 0) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return random() % 50 == 0 ? "." + name : name;
    };
    for (int step = 0; step < 20000; ++step) {
        const std::string name = someName();
        const auto type = random() % 10 == 0 ? FolderListing::Type::Other : FolderListing::Type::Regular;
        // Half of the steps add, a quarter remove and a quarter look up.
        switch (random() % 4) {
            case 0:
            case 1:
                listing.Added(name, type);
                plain.Added(name, type);
                break;
            case 2:
                listing.Removed(name);
                plain.Removed(name);
                break;
            default: {
                ASSERT_EQ(listing.FindIgnoringCase(name), plain.FindIgnoringCase(name)) << name << " at " << step;
                const auto* entry = plain.Exact(name);
                ASSERT_EQ(listing.TypeOf(name), entry ? std::optional(entry->type) : std::nullopt) << name;
            }
        }
        if (step % 1000 == 999) {
            for (const char* mask : {"*", "DET1*", "det2?.dta", "det0*", "det1000.d*", "DET100*.D"}) {
                const NamePattern pattern = NamePattern::Glob(mask);
                // The callback would call any name Other, which the search leaves out, so the
                // answers agree only if the listing goes by the types it was given.
                ASSERT_EQ(listing.Matching(pattern, [](std::string_view) { return FolderListing::Type::Other; }), plain.Matching(pattern)) << mask << " at " << step;
            }
        }
    }
}

}  // namespace
}  // namespace vardeck
