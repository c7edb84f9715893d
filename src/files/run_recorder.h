#pragma once

#include <string>

#include "platform/file_path.h"
#include "platform/file_system.h"

namespace vardeck {

// Where a run's copies are kept and its end is told (RunHistory); a dry run's
// records nothing.
class RunRecorder {
public:
    virtual ~RunRecorder() = default;
    // See RunHistory.
    virtual void Keep(const FilePath& copy, const FileIdentity& original) = 0;
    virtual void KeepLater(const FilePath& copy, const FileIdentity& original, bool namedAtFinish) = 0;
    virtual void KeepPending() = 0;
    virtual void Secured() = 0;
    virtual void End(const std::string& outcome) = 0;
};

class RecordsNothing : public RunRecorder {
public:
    void Keep(const FilePath&, const FileIdentity&) override {}
    void KeepLater(const FilePath&, const FileIdentity&, bool) override {}
    void KeepPending() override {}
    void Secured() override {}
    void End(const std::string&) override {}
};

}  // namespace vardeck
