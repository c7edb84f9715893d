#pragma once

#include "db/database_folder.h"
#include "db/database_model.h"
#include "db/message_sink.h"

namespace vardeck {

// Loads units, detectors, links, sections and structures, in that order; the
// first loader that fails ends it with its Failure. The history is not loaded here.
void LoadDatabase(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model);

void LoadUnits(const DatabaseFolder& db, DatabaseModel& model);                           // "Units.dir"
void LoadDetectors(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model);
void LoadLinks(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model);
void ListSections(const DatabaseFolder& db, DatabaseModel& model);
void LoadSections(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model);
void LoadStruct(const DatabaseFolder& db, DatabaseModel& model);                          // "Struct.dir"
void LoadHistory(const DatabaseFolder& db, DatabaseModel& model);                         // "rdhist"

}  // namespace vardeck
