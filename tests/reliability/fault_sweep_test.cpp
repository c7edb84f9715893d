// A whole "Go!" (load, resolution, deletion run with its clean-up) with each
// of its file-system calls failing in turn, in every way that call can fail,
// once only and from then on.

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/fault_file_system.h"
#include "platform/name_pattern.h"
#include "support/native_file_system.h"
#include "reliability/reliability_fixture.h"

namespace vardeck::test {
namespace {

// What the run makes of one failing call: the failure that ends it, a message
// it shows before it goes on, or nothing at all.
struct Reaction {
    enum Kind { Nothing, Message, Ends } kind = Nothing;
    std::string text;
};

std::string LeafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
bool Named(const std::string& leaf, const char* mask) { return NamePattern::Glob(mask).Matches(leaf); }

// What a file that exists but cannot be read shows: detector and link data
// files, section member files, and (once open) dets.dir and links.dir.
std::string UnreadableText(const std::string& leaf, Fault fault) {
    switch (fault) {
        case Fault::CannotOpen:
        case Fault::Locked: return "Cannot open file " + leaf;
        case Fault::ShortRead: return "Read beyond end of file";
        default: return "I/O error " + std::to_string(IoStatus::Failed(IoCondition::Other).code);
    }
}

// `backingUp`: the call came before the backup's copies were named. The
// backup reads the route files' heads to copy those of the sections to go,
// passing over one it cannot read; the clean-up reads it again.
Reaction ToRead(const Call& call, Fault fault, bool backingUp) {
    const std::string leaf = LeafOf(call.path);
    if (call.path.starts_with("divr/") && backingUp) return {};
    if (call.path.starts_with("divr/") || Named(leaf, "todh.tab")) return {Reaction::Ends, "rdtab"};
    if (Named(leaf, "units.dir")) return {Reaction::Ends, "Units.dir"};
    if (Named(leaf, "struct.dir")) return {Reaction::Ends, "Struct.dir"};
    if (Named(leaf, "hist.dir")) return {Reaction::Ends, "rdhist"};
    if (Named(leaf, "dets.dir") || Named(leaf, "links.dir"))
        return {Reaction::Ends, fault == Fault::CannotOpen ? "File access denied" : UnreadableText(leaf, fault)};
    if (Named(leaf, "det*.dta") || Named(leaf, "link*.dta")) return {Reaction::Message, UnreadableText(leaf, fault)};
    if (Named(leaf, "scf*.cfg")) return {Reaction::Message, "rdsects." + UnreadableText(leaf, fault)};
    if (Named(leaf, "scp*") || Named(leaf, "cfg*.dta")) return {Reaction::Ends, "ldList"};
    ADD_FAILURE() << "the run read " << call.path << ", which it has no reason to read";
    return {};
}

// The run's record in the backup folder's history.
bool InHistory(const Call& call) {
    return call.kind == CallKind::LinkFile || call.path.find("/.history/") != std::string::npos;
}

// A copy in the backup made a file of its own, once the live file it was a
// second name of stays: the first call of the run's last step.
bool KeepsACopyApart(const Call& call) { return call.kind == CallKind::CopyFile && call.path.starts_with("restore/"); }

// The record is written when the run starts and once its backup is secured,
// which must succeed, and again when it ends, which cannot undo the run's result.
Reaction ToWrite(const Call& call, std::size_t writtenBefore) {
    const std::string leaf = LeafOf(call.path);
    if (InHistory(call)) {
        if (writtenBefore >= 2) return {};
        return {Reaction::Ends, "Cannot record the run in " + call.path};
    }
    if (Named(leaf, "units.dir")) return {Reaction::Ends, "Units.dir"};
    if (Named(leaf, "dets.dir")) return {Reaction::Ends, "Dets.dir"};
    if (Named(leaf, "links.dir")) return {Reaction::Ends, "Links.dir"};
    if (Named(leaf, "struct.dir")) return {Reaction::Ends, "EStruct.dir"};
    if (Named(leaf, "hist.dir")) return {Reaction::Ends, "edhist"};
    if (Named(leaf, "todh.tab")) return {Reaction::Ends, "wrttab"};
    if (Named(leaf, "scf*.cfg") || Named(leaf, "scp*") || Named(leaf, "cfg*.dta")) return {Reaction::Ends, "SavList"};
    ADD_FAILURE() << "the run wrote " << call.path << ", which it has no reason to write";
    return {};
}

Reaction ReactionTo(const Call& call, Fault fault, std::size_t writtenBefore, bool backingUp, bool keepingApart) {
    // The run's end makes copies still one file with a live one files of their
    // own; what fails there is done at the next command, and the run's result stands.
    if (keepingApart || KeepsACopyApart(call)) return {};
    switch (call.kind) {
        case CallKind::Open:
        case CallKind::OpenShared:
        case CallKind::Read: return ToRead(call, fault, backingUp);
        case CallKind::WriteFile:
        // A staged rewrite whose data cannot be flushed or whose rename fails, when the changes are made.
        case CallKind::MakeWrite: return ToWrite(call, writtenBefore);
        case CallKind::LinkFile: return {Reaction::Ends, "Cannot keep " + call.path + " in the run history"};
        case CallKind::CopyFile: return {Reaction::Ends, "Cannot back up " + call.path};
        case CallKind::CreateFolder: return {Reaction::Ends, "Cannot create the backup folder " + call.path};
        // A folder that cannot be read ends the run naming it (the database folder by its own name).
        case CallKind::List:
            return {Reaction::Ends, "Cannot read the folder " + (call.path.empty() ? std::string("data") : call.path) +
                                        " (" + IoStatus::Failed(IoCondition::AccessDenied).Text() + ")"};
        case CallKind::Sync:
        case CallKind::FinishCopies: {
            const int error = IoStatus::Failed(IoCondition::Other).code;
            return {Reaction::Ends, "Cannot save the backup to disk (I/O error " + std::to_string(error) + ")"};
        }
        default: return {};  // a file that cannot be deleted stays, and the run goes on
    }
}

bool Meets(const Call& call, Fault fault) {
    const auto faults = FaultsFor(call.kind);
    return std::find(faults.begin(), faults.end(), fault) != faults.end();
}

struct Expected {
    RunOutcome outcome;
    std::size_t lastCall = 0;  // the call the run must end at, when it fails
};

// Walks the calls the faulted run made: the messages of the faults it passes
// over, and the first fault that must end it.
Expected ExpectedOf(const std::vector<Call>& calls, std::size_t k, Fault fault, bool fromThenOn) {
    Expected expected;
    for (std::size_t n = k; n <= calls.size() && (n == k || fromThenOn); ++n) {
        if (!Meets(calls[n - 1], fault)) continue;
        const auto writtenBefore = std::count_if(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(n - 1),
                                               [&](const Call& c) {
                                                   return c.kind == CallKind::WriteFile && c.path == calls[n - 1].path;
                                               });
        const bool backingUp = std::none_of(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(n - 1),
                                            [](const Call& c) { return c.kind == CallKind::FinishCopies; });
        const bool keepingApart = std::any_of(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(n - 1),
                                              [](const Call& c) { return KeepsACopyApart(c); });
        const Reaction reaction =
            ReactionTo(calls[n - 1], fault, static_cast<std::size_t>(writtenBefore), backingUp, keepingApart);
        if (reaction.kind == Reaction::Message) expected.outcome.messages.push_back(reaction.text);
        if (reaction.kind != Reaction::Ends) continue;
        expected.outcome.failure = reaction.text;
        expected.lastCall = n;
        break;
    }
    return expected;
}

std::string Describe(const Call& call, std::size_t k, Fault fault, bool fromThenOn) {
    return "call " + std::to_string(k) + " (" + NameOf(call.kind) + " " + call.path + ") meets " + NameOf(fault) +
           (fromThenOn ? " from then on" : " once");
}

TEST(FullRunFaultSweep, EveryFailingCallEndsTheRunWithItsTextOrIsPassedOverAndLosesNothing) {
    Scene scene;
    const StringList selection = BuildDatabaseToSweep(scene);
    const FolderState before = scene.Folders();

    const std::vector<Call> calls = CallsOfACompleteRun(scene, selection);
    ExpectNothingLost(scene, before);
    if (HasFailure()) return;

    std::size_t points = 0;
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        if (!SweptHere(calls, k - 1)) continue;
        for (Fault fault : FaultsFor(calls[k - 1].kind)) {
            for (bool fromThenOn : {false, true}) {
                SCOPED_TRACE(Describe(calls[k - 1], k, fault, fromThenOn));
                scene.Reset(before);
                test::NativeFileSystem posix;
                FaultFileSystem fs(posix);
                fs.FailCall(k, fault, fromThenOn ? FaultFileSystem::Span::FromThisCallOn : FaultFileSystem::Span::OnlyThisCall);
                const RunOutcome outcome = DeleteAsGo(fs, scene.data(), selection);

                const Expected expected = ExpectedOf(fs.calls(), k, fault, fromThenOn);
                EXPECT_EQ(outcome.failure, expected.outcome.failure);
                EXPECT_EQ(outcome.messages, expected.outcome.messages);
                if (!expected.outcome.failure.empty()) {
                    // Only to name the copies of its batch made before a failed one, to make
                    // the changes it staged before it, to keep them in its record, to
                    // record how it ended and to make its copies of files still live
                    // files of their own.
                    EXPECT_GE(fs.CallCount(), expected.lastCall);
                    bool keepingApart = false;
                    for (std::size_t n = expected.lastCall + 1; n <= fs.CallCount(); ++n) {
                        const Call& after = fs.calls()[n - 1];
                        keepingApart = keepingApart || KeepsACopyApart(after);
                        EXPECT_TRUE(keepingApart || after.kind == CallKind::FinishCopies || after.kind == CallKind::Identify ||
                                    after.kind == CallKind::FlushWrites || after.kind == CallKind::MakeWrite ||
                                    after.kind == CallKind::MakeDeletion || InHistory(after))
                            << "the run went on after its failure: " << NameOf(after.kind) << " " << after.path;
                    }
                }
                ExpectNothingLost(scene, before);
                ++points;
                if (HasFailure()) return;
            }
        }
    }
    std::printf("[ sweep    ] %zu fault points over the %zu calls of a full run\n", points, calls.size());
    RecordProperty("fault_points", static_cast<int>(points));
}

}  // namespace
}  // namespace vardeck::test
