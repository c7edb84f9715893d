// Files of units, detectors and links that no directory file lists: what a
// plain Restore after several runs leaves (it brings back the latest copy of
// each name, so the directory files of before the latest run come back with
// the earlier runs' unit, detector and link files).

#include <string>

#include "db/names.h"
#include "files/list_helpers.h"
#include "inspect/consistency_checker.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// The part of a name between a prefix and a suffix ("det0", ".dta"), or "" when the name has neither.
std::string Between(const std::string& name, const std::string& prefix, const std::string& suffix) {
    const std::string folded = FoldCase(name);
    if (folded.size() <= prefix.size() + suffix.size() || !folded.starts_with(prefix) || !folded.ends_with(suffix)) return "";
    return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

// The part after a prefix and before the first "." after it ("phs0", "0012.001" -> "0012").
std::string Stem(const std::string& name, const std::string& prefix) {
    if (!FoldCase(name).starts_with(prefix)) return "";
    const std::size_t dot = name.find('.', prefix.size());
    return dot == std::string::npos ? "" : name.substr(prefix.size(), dot - prefix.size());
}

}  // namespace

void ConsistencyChecker::CheckOrphans() {
    if (!unitsLoaded_ || !detectorsLoaded_ || !linksLoaded_) return;
    FileSystem& fs = db_.fs();
    StringList unitCodes;
    for (const Record& record : model_.UnitRecords) unitCodes.Add(UnitCodeOf(record.data()));
    const FoldedTextSet units(unitCodes), detectors(model_.DetTexts), links(model_.LinkTexts);
    const std::string note = "; a restore of several runs leaves such files (`restore --before ID` does not)";

    for (const std::string& name : ListFiles(fs, FileMask{db_.Units(), NamePattern::Glob("*")})) {
        std::string code = Between(name, "int0", ".unt");
        if (code.empty()) code = Stem(name, "phs0");
        if (code.empty()) code = Stem(name, "tp");
        if (code.size() == 4 && !units.Contains(code))
            AddAbout(In(db_.Units(), name), "orphaned-unit-file",
                     "units/" + name + " belongs to unit " + code + ", which units.dir does not list" + note, Stops::Never);
    }
    for (const std::string& name : ListFiles(fs, FileMask{db_.Root(), NamePattern::Glob("*")})) {
        if (const std::string number = Between(name, "det0", ".dta"); !number.empty() && !detectors.Contains(number)) {
            AddAbout(In(db_.Root(), name), "orphaned-detector-file",
                     name + " belongs to detector " + number + ", which dets.dir does not list" + note, Stops::Never);
            continue;
        }
        std::string number = Between(name, "link", ".dta");
        if (number.empty()) number = Stem(name, "lnkh");
        if (!number.empty() && !links.Contains(number))
            AddAbout(In(db_.Root(), name), "orphaned-link-file",
                     name + " belongs to link " + number + ", which links.dir does not list" + note, Stops::Never);
    }
}

}  // namespace vardeck
