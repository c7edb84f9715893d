#pragma once

#include <string>

#include "db/database_folder.h"
#include "platform/file_mask.h"

namespace vardeck::names {

// Fixed files of the database folder.
FilePath UnitsDir(const DatabaseFolder& db);
FilePath StructDir(const DatabaseFolder& db);
FilePath HistDir(const DatabaseFolder& db);
FilePath DetsDir(const DatabaseFolder& db);
FilePath LinksDir(const DatabaseFolder& db);
FilePath TodhTab(const DatabaseFolder& db);

// Files named from data: the inserted text is literal and one name component.
FilePath DetectorFile(const DatabaseFolder& db, const std::string& numberText);   // "det0" N ".dta"
FilePath LinkFile(const DatabaseFolder& db, const std::string& numberText);       // "link" N ".dta"
FileMask LinkHistoryFiles(const DatabaseFolder& db, const std::string& numberText);  // "lnkh" N ".*"
FilePath UnitIntersectionFile(const DatabaseFolder& db, const std::string& code);     // "units\int0" U ".unt"
FileMask UnitPhaseFiles(const DatabaseFolder& db, const std::string& code);       // "units\phs0" U ".*"
FileMask UnitTimePlanFiles(const DatabaseFolder& db, const std::string& code);    // "units\tp" U ".*"
FilePath SectionMemberFile(const DatabaseFolder& db, const std::string& section);  // "scf0" S ".cfg"
FileMask SectionValueFiles(const DatabaseFolder& db, const std::string& section);  // "scp0" S ".*"
FileMask SectionHistoryFiles(const DatabaseFolder& db, const std::string& section);  // "hst0" S ".*"
FilePath SectionTableFile(const DatabaseFolder& db, const std::string& section);  // "todp" S ".tab"

// Searches.
FileMask AllSectionMemberFiles(const DatabaseFolder& db);  // "scf*.cfg"
FileMask ConfigurationLists(const DatabaseFolder& db);     // "cfg*.dta"
FileMask TableFiles(const DatabaseFolder& db);             // "*.tab"
FileMask RouteFiles(const DatabaseFolder& db);             // "div0*.rte" in the route folder

// Characters 5 to 8 of a found name (fewer when it is shorter): the section
// number of a section member file, the configuration number's text of a list.
std::string NumberPartOf(const std::string& foundName);

}  // namespace vardeck::names
