#include "db/loaders.h"

#include "platform/folder_session.h"
namespace vardeck {

void LoadDatabase(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model) {
    // A command starts from what the folder holds now, not from an earlier listing.
    const FolderSession session(db.fs());
    model.Sources = SourceFiles();
    LoadUnits(db, model);
    LoadDetectors(db, messages, model);
    LoadLinks(db, messages, model);
    LoadSections(db, messages, model);
    LoadStruct(db, model);
    model.Sources.recorded = true;
}

}  // namespace vardeck
