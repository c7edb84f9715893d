/*
 * Makes calls through a FaultFileSystem laid over the native file system of a scratch folder and
 * checks both the answers and the disk. Perform is the hub: it makes the call of a given kind,
 * with the set-up that call needs, and runs arm() immediately before it, so that a fault given by
 * number hits the call in question and not the set-up. The tests loop over kinds and faults with
 * it, then cover the other ways to fail: a span of calls, a kind with a path, and a crash. Call
 * numbers keep running through a test, so they are taken relative to CallCount().
 */
#include "platform/fault_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <type_traits>

#include "db/failure.h"
#include "platform/temporary_name.h"
#include "support/native_file_system.h"
#include "platform_fixture.h"
#include "support/listing.h"

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::AsBytes;
using test::ReadText;
using test::WriteText;

static_assert(!std::is_base_of_v<std::exception, SimulatedCrash>, "no handler of the program may catch a crash");
// Checked on its own, because the assertion above says nothing about a handler that catches
// Failure unless Failure itself derives from std::exception.
static_assert(!std::is_base_of_v<Failure, SimulatedCrash>);

// The order matters to RecordsEveryCallInOrder, which does not reset the folder between kinds.
// DeleteFile removes units.dir, and MakeWrite puts it back for MakeDeletion, which has to identify
// the file before it can delete it.
constexpr CallKind kAllKinds[] = {
    CallKind::Open,       CallKind::OpenShared, CallKind::Read,           CallKind::FileExists,
    CallKind::FolderExists, CallKind::WriteFile, CallKind::CopyFile,      CallKind::DeleteFile,
    CallKind::CreateFolder, CallKind::List,     CallKind::Sync,           CallKind::FinishCopies,
    CallKind::FolderSession, CallKind::RemoveLeftovers, CallKind::LinkFile, CallKind::Identify,
    CallKind::FlushWrites,  CallKind::MakeWrite, CallKind::MakeDeletion,
};

// Only the test of faults that do not apply walks this list, so a fault left out here goes untried
// there without any failure to show it.
constexpr Fault kAllFaults[] = {
    Fault::CannotOpen, Fault::Locked,      Fault::ShortRead,   Fault::ReadError, Fault::WriteError,
    Fault::DiskFull,   Fault::RenameFails, Fault::DeleteFails, Fault::CopyFails, Fault::FolderFails,
    Fault::ListFails,
};

bool Applies(Fault fault, CallKind kind) {
    const auto faults = FaultsFor(kind);
    return std::find(faults.begin(), faults.end(), fault) != faults.end();
}

// Gives one line per call, with the arrow only where there is a destination. Paths are relative to
// the data folder, so a call on that folder itself has an empty path and leaves a space at the
// end, as in "List ".
std::string Describe(const std::vector<Call>& calls) {
    std::string text;
    for (const auto& call : calls)
        text += std::string(NameOf(call.kind)) + " " + call.path +
                (call.destination.empty() ? "" : " -> " + call.destination) + "\n";
    return text;
}

// Each test gets its own scratch folder with units.dir and a different, older restore/units.dir,
// so that a copy that did or did not happen shows in the content.
class FaultFileSystemTest : public ::testing::Test {
protected:
    FaultFileSystemTest() { Reset(); }

    // The files every call below works on, as they were before it.
    void Reset() {
        // The overload with an error code does not throw, so a failed removal does not end the
        // test at this point.
        std::error_code ignored;
        fs::remove_all(scratch.data(), ignored);
        WriteText(Disk("units.dir"), "units");
        WriteText(Disk("restore/units.dir"), "older copy");
        // The steps above change the disk without going through posix, so this has to come after
        // them.
        test::OpenFoldersAfresh(posix);
    }

    FolderPath Data() const { return {scratch.data(), {}}; }
    FolderPath Restore() const { return Data().Sub("restore"); }
    FilePath File(std::string leaf) const { return In(Data(), std::move(leaf)); }
    // For looking at or changing the disk directly: this adds no call to the record and moves no
    // call number.
    fs::path Disk(const std::string& relative) const { return scratch.data() / relative; }

    // Fails the next call only.
    void FailNextCall(Fault fault) { faulty.FailCall(faulty.CallCount() + 1, fault); }

    // Both fields are needed: a short read and a plain "no" from FileExists are not ok, yet have
    // no condition.
    struct Outcome {
        bool ok;
        IoCondition failure;  // of a failed call, else None
    };

    // One call of each kind; arm() runs right before the call in question.
    Outcome Perform(CallKind kind, const std::function<void()>& arm) {
        std::unique_ptr<ReadableFile> file;
        switch (kind) {
            case CallKind::Open:
            case CallKind::OpenShared: {
                arm();
                const auto mode = kind == CallKind::Open ? OpenMode::ReadExclusive : OpenMode::ReadWriteShared;
                IoStatus status = faulty.Open(File("units.dir"), mode, &file);
                return {status.ok(), status.condition};
            }
            case CallKind::Read: {
                // Opening is set-up and comes before arm(), otherwise a fault for the next call
                // would hit the Open instead of the Read.
                if (!faulty.Open(File("units.dir"), OpenMode::ReadExclusive, &file).ok()) return {false, IoCondition::Other};
                arm();
                char buffer[5];
                std::size_t got = 0;
                const IoStatus status = file->Read(buffer, sizeof buffer, &got);
                // The file holds the five bytes of "units". A short read still reports an ok
                // status, so only the number of bytes gives it away.
                return {status.ok() && got == 5, status.condition};
            }
            // Asks in upper case for a file stored in lower case, so a yes also shows that case is
            // ignored. The record keeps the name as it was asked.
            case CallKind::FileExists: arm(); return {faulty.FileExists(File("UNITS.DIR")), IoCondition::None};
            case CallKind::FolderExists: arm(); return {faulty.FolderExists(Restore()), IoCondition::None};
            case CallKind::WriteFile: {
                arm();
                IoStatus status = faulty.WriteFile(File("units.dir"), AsBytes("new"));
                return {status.ok(), status.condition};
            }
            case CallKind::CopyFile: {
                arm();
                CopyResult result = faulty.CopyFile(File("units.dir"), In(Restore(), "units.dir"));
                return {result.outcome == CopyOutcome::Copied, result.status.condition};
            }
            case CallKind::DeleteFile: {
                arm();
                IoStatus status = faulty.DeleteFile(File("units.dir"));
                return {status.ok(), status.condition};
            }
            case CallKind::CreateFolder: {
                arm();
                IoStatus status = faulty.CreateFolder(Data().Sub("new"));
                return {status.ok(), status.condition};
            }
            case CallKind::List: {
                arm();
                std::vector<std::string> names;
                const IoStatus status = faulty.List(Data(), NamePattern::Glob("*"), &names);
                // The folder holds units.dir and the sub-folder restore, and only files are
                // listed, hence one name.
                return {names.size() == 1, status.condition};
            }
            case CallKind::Sync: {
                arm();
                IoStatus status = faulty.Sync(Restore());
                return {status.ok(), status.condition};
            }
            case CallKind::FinishCopies: {
                const auto batch = faulty.StartCopyBatch();
                // The batch reports this as a CopyFile call of its own. It comes before arm() so
                // that the fault falls on Finish.
                batch->Copy(File("units.dir"), In(Restore(), "units.dir"));
                arm();
                IoStatus status = batch->Finish();
                return {status.ok(), status.condition};
            }
            case CallKind::FolderSession: {
                arm();
                // Constructing the session is the call. It gives no status to look at, so ok is
                // true regardless, which suits the fault tests only while FaultsFor names no fault
                // for this kind. The same holds for RemoveLeftovers and FlushWrites.
                const FolderSession session(faulty);
                return {true, IoCondition::None};
            }
            case CallKind::RemoveLeftovers: arm(); faulty.RemoveLeftovers(Data()); return {true, IoCondition::None};
            case CallKind::LinkFile: {
                arm();
                // After Reset the destination already exists, so success here also means that an
                // older copy is no obstacle to the link.
                IoStatus status = faulty.LinkFile(File("units.dir"), In(Restore(), "units.dir"));
                return {status.ok(), status.condition};
            }
            case CallKind::Identify: {
                arm();
                std::optional<FileIdentity> identity;
                IoStatus status = faulty.Identify(File("units.dir"), &identity);
                // An ok status alone is not enough, since a file that is not there can also give
                // an ok status with an empty identity.
                return {status.ok() && identity.has_value(), status.condition};
            }
            case CallKind::FlushWrites:
            case CallKind::MakeWrite: {
                const auto batch = faulty.StartWriteBatch();
                FileIdentity staged;
                if (!batch->Write(File("units.dir"), AsBytes("new"), nullptr, &staged).ok()) return {false, IoCondition::Other};
                // A write is staged, flushed and only then made. For MakeWrite the flush is set-up
                // and must precede arm(), or it would take the number of the call meant to fail.
                if (kind == CallKind::MakeWrite) batch->Flush();
                arm();
                if (kind == CallKind::FlushWrites) {
                    batch->Flush();
                    return {true, IoCondition::None};
                }
                IoStatus status = batch->MakeNext();
                return {status.ok(), status.condition};
            }
            case CallKind::MakeDeletion: {
                const auto batch = faulty.StartWriteBatch();
                std::optional<FileIdentity> identity;
                // Asks posix and not faulty, so that no Identify call enters the record or shifts
                // the numbers.
                posix.Identify(File("units.dir"), &identity);
                if (!identity || !batch->Delete(File("units.dir"), *identity).ok()) return {false, IoCondition::Other};
                batch->Flush();
                arm();
                IoStatus status = batch->MakeNext();
                return {status.ok(), status.condition};
            }
        }
        // Reached only by a kind that has no case above, since each case returns.
        return {false, IoCondition::Other};
    }

    test::ScratchFolder scratch;
    test::NativeFileSystem posix;
    // Must stay declared after posix, which it is built on: members are initialized in the order
    // of declaration.
    FaultFileSystem faulty{posix};
};

// Outcomes are ignored because calls are recorded even when they fail: after DeleteFile, the copy
// and the link of units.dir have no source but are still listed. Set-up calls are listed too, so
// MakeWrite alone accounts for three lines: WriteFile, FlushWrites and MakeWrite.
TEST_F(FaultFileSystemTest, RecordsEveryCallInOrder) {
    for (CallKind kind : kAllKinds) Perform(kind, [] {});
    EXPECT_EQ(Describe(faulty.calls()),
              "Open units.dir\n"
              "OpenShared units.dir\n"
              "Open units.dir\n"
              "Read units.dir\n"
              "FileExists UNITS.DIR\n"
              "FolderExists restore\n"
              "WriteFile units.dir\n"
              "CopyFile units.dir -> restore/units.dir\n"
              "DeleteFile units.dir\n"
              "CreateFolder new\n"
              "List \n"
              "Sync restore\n"
              "CopyFile units.dir -> restore/units.dir\n"
              "FinishCopies \n"
              "FolderSession \n"
              "RemoveLeftovers \n"
              "LinkFile units.dir -> restore/units.dir\n"
              "Identify units.dir\n"
              "WriteFile units.dir\n"
              "FlushWrites \n"
              "WriteFile units.dir\n"
              "FlushWrites \n"
              "MakeWrite units.dir\n"
              "DeleteFile units.dir\n"
              "FlushWrites \n"
              "MakeDeletion units.dir\n");
}

// Needs no Reset between rounds, since a call that fails must leave the folder as it found it. The
// second snapshot is taken after Perform has returned, when any batch it used is gone.
TEST_F(FaultFileSystemTest, EveryFaultFailsItsCallAsTheRealCallWouldAndChangesNothing) {
    using enum IoCondition;
    // ShortRead maps to None because the read itself succeeds with too few bytes. A fault that
    // FaultsFor returns must have an entry, because at() throws without one.
    const std::map<Fault, IoCondition> errors = {
        {Fault::CannotOpen, AccessDenied}, {Fault::Locked, Locked},      {Fault::ShortRead, None},
        {Fault::ReadError, Other},         {Fault::WriteError, Other},   {Fault::DiskFull, NoRoom},
        {Fault::RenameFails, Other},       {Fault::DeleteFails, Other},  {Fault::CopyFails, Other},
        {Fault::FolderFails, AccessDenied}, {Fault::ListFails, AccessDenied},
    };
    for (CallKind kind : kAllKinds) {
        for (Fault fault : FaultsFor(kind)) {
            SCOPED_TRACE(std::string(NameOf(kind)) + " " + NameOf(fault));
            const auto before = test::Snapshot(scratch.root());
            const Outcome outcome = Perform(kind, [&] { FailNextCall(fault); });
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.failure, errors.at(fault));
            EXPECT_EQ(test::Snapshot(scratch.root()), before);
            EXPECT_FALSE(fs::exists(Disk("new")));
            // Keeps a fault that was not used up from reaching the set-up calls of the next round.
            faulty.Disarm();
        }
    }
}

TEST_F(FaultFileSystemTest, FaultThatDoesNotApplyLetsTheCallPass) {
    for (CallKind kind : kAllKinds) {
        for (Fault fault : kAllFaults) {
            if (Applies(fault, kind)) continue;
            SCOPED_TRACE(std::string(NameOf(kind)) + " " + NameOf(fault));
            // Calls succeed here and so change the folder: without this, the round after
            // DeleteFile would find no units.dir.
            Reset();
            EXPECT_TRUE(Perform(kind, [&] { FailNextCall(fault); }).ok);
            faulty.Disarm();
        }
    }
}

TEST_F(FaultFileSystemTest, FailsOnlyTheNumberedCallOrEveryCallFromItOn) {
    for (auto span : {FaultFileSystem::Span::OnlyThisCall, FaultFileSystem::Span::FromThisCallOn}) {
        const bool onlyThisCall = span == FaultFileSystem::Span::OnlyThisCall;
        SCOPED_TRACE(onlyThisCall ? "only this call" : "from this call on");
        faulty.Disarm();
        // The first two writes pass and the third fails; the fourth tells the spans apart. If the
        // first round starts at count n, it arms n + 3 and ends at n + 4, so the second arms n +
        // 7.
        faulty.FailCall(faulty.CallCount() + 3, Fault::DiskFull, span);
        std::vector<bool> written;
        for (const char* leaf : {"a.dta", "b.dta", "c.dta", "d.dta"})
            written.push_back(faulty.WriteFile(File(leaf), AsBytes(leaf)).ok());
        EXPECT_EQ(written, (std::vector<bool>{true, true, false, onlyThisCall}));
    }
}

TEST_F(FaultFileSystemTest, FailEveryMatchesTheKindAndThePathIgnoringCase) {
    // Unlike a fault given by number, this one stays in force, so both copies of units.dir below
    // fail.
    faulty.FailEvery(CallKind::CopyFile, "UNITS.DIR", Fault::CopyFails);
    WriteText(Disk("dets.dir"), "dets");

    EXPECT_EQ(faulty.CopyFile(File("units.dir"), In(Restore(), "units.dir")).outcome, CopyOutcome::Failed);
    EXPECT_EQ(faulty.CopyFile(File("Units.Dir"), In(Restore(), "units.dir")).outcome, CopyOutcome::Failed);
    // A copy is told by its source: copying back from the backup is another path.
    EXPECT_EQ(faulty.CopyFile(In(Restore(), "units.dir"), File("units.dir")).outcome, CopyOutcome::Copied);
    EXPECT_EQ(faulty.CopyFile(File("dets.dir"), In(Restore(), "dets.dir")).outcome, CopyOutcome::Copied);
    // Same path but another kind of call, so the fault does not touch it.
    EXPECT_TRUE(faulty.DeleteFile(File("units.dir")).ok());
}

TEST_F(FaultFileSystemTest, EveryCallAfterACrashThrowsAndDoesNothing) {
    faulty.CrashAfter(faulty.CallCount() + 1);
    // Taken before any write, while the count is still c: a.dta is call c + 1, the last to run,
    // and b.dta is call c + 2, the first to throw.
    const std::size_t firstLost = faulty.CallCount() + 2;
    ASSERT_TRUE(faulty.WriteFile(File("a.dta"), AsBytes("a")).ok());
    // Caught by hand instead of with EXPECT_THROW, because the number carried by the crash is
    // checked as well.
    try {
        faulty.WriteFile(File("b.dta"), AsBytes("b"));
        FAIL() << "the write after the crash ran";
    } catch (const SimulatedCrash& crash) {
        EXPECT_EQ(crash.call, firstLost);
    }
    EXPECT_THROW(faulty.DeleteFile(File("units.dir")), SimulatedCrash);
    EXPECT_THROW(faulty.FileExists(File("units.dir")), SimulatedCrash);

    // b.dta was never created, and units.dir survived the delete that threw.
    EXPECT_EQ(test::EntriesOf(scratch.data()), (std::vector<std::string>{"a.dta", "restore", "units.dir"}));
}

TEST_F(FaultFileSystemTest, CrashInTheMiddleOfAWriteOrCopyLeavesAPartialTemporary) {
    const std::string content = "0123456789";
    WriteText(Disk("det00012.dta"), content);
    // Goes with folders below by index: each call is paired with the folder its destination, and
    // so its temporary, lies in.
    const std::function<void()> interrupted[] = {
        [&] { faulty.WriteFile(File("units.dir"), AsBytes(content)); },
        [&] { faulty.CopyFile(File("det00012.dta"), In(Restore(), "det00012.dta")); },
    };
    const fs::path folders[] = {scratch.data(), Disk("restore")};
    for (int i = 0; i < 2; ++i) {
        // With true, the very next call is broken off halfway instead of being refused outright.
        // Arming again also lets the second call begin, although the first one ended in a crash.
        faulty.CrashAfter(faulty.CallCount(), true);
        EXPECT_THROW(interrupted[i](), SimulatedCrash);

        std::vector<std::string> temporaries;
        for (const auto& entry : fs::directory_iterator(folders[i]))
            if (IsTemporaryName(entry.path().filename().string()))
                temporaries.push_back(entry.path().string());
        ASSERT_EQ(temporaries.size(), 1u) << folders[i];
        // Half of the ten bytes were written before the crash.
        EXPECT_EQ(ReadText(temporaries[0]), "01234");

        // A leftover is never found by a search, and the clean-up removes it.
        test::OpenFoldersAfresh(posix);
        for (const auto& name : test::Listed(posix, {folders[i], {}}, NamePattern::Glob("*"))) EXPECT_NE(name[0], '.');
        // Runs on posix, as the next program start would, because faulty still throws on any call
        // after the crash.
        posix.RemoveLeftovers({folders[i], {}});
        EXPECT_FALSE(fs::exists(temporaries[0]));
    }
    // The interrupted calls never reached their destinations: existing files keep their old
    // content, and the new copy does not appear under its final name.
    EXPECT_EQ(ReadText(Disk("units.dir")), "units");
    EXPECT_EQ(ReadText(Disk("restore/units.dir")), "older copy");
    EXPECT_FALSE(fs::exists(Disk("restore/det00012.dta")));
}

}  // namespace
}  // namespace vardeck
