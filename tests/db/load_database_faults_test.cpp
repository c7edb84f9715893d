// LoadDatabase with each of its file-system calls failing in turn, in every way
// that call can fail.

#include <gtest/gtest.h>

#include <set>

#include "db/failure.h"
#include "db/loaders.h"
#include "platform/fault_file_system.h"
#include "support/native_file_system.h"
#include "support/database_builder.h"
#include "support/platform_texts.h"
#include "support/recording_sink.h"

namespace vardeck::test {
namespace {

using Texts = std::vector<std::string>;

// What one failing read of a data file shows.
std::string DataFileText(Fault fault, const std::string& leaf) {
    // Failures to open name the file, while failures to read give only the text of the error.
    switch (fault) {
        case Fault::CannotOpen:
        case Fault::Locked: return "Cannot open file " + leaf;
        case Fault::ShortRead: return "Read beyond end of file";
        default: return IoErrorText(IoCondition::Other);
    }
}

// What one failing read of a directory file raises.
std::string DirectoryText(Fault fault, const std::string& leaf) {
    // These two directories raise their own fixed text whatever the fault; only dets.dir and
    // links.dir tell the faults apart.
    if (leaf == "units.dir") return "Units.dir";
    if (leaf == "struct.dir") return "Struct.dir";
    switch (fault) {
        case Fault::CannotOpen: return "File access denied";
        case Fault::ShortRead: return "Read beyond end of file";
        default: return IoErrorText(IoCondition::Other);
    }
}

// Rows are matched by index: entry i of the ids, texts and owners describes the same detector or
// link, and SectionMembers runs beside Sections. The sizes must agree even after a load that broke
// off, or a reader would pair the wrong entries.
void ExpectParallelListsAligned(const DatabaseModel& model, const std::string& context) {
    EXPECT_EQ(model.DetIds.size(), static_cast<std::size_t>(model.DetTexts.Count())) << context;
    EXPECT_EQ(model.DetIds.size(), static_cast<std::size_t>(model.DetOwners.Count())) << context;
    EXPECT_EQ(model.LinkIds.size(), static_cast<std::size_t>(model.LinkTexts.Count())) << context;
    EXPECT_EQ(model.LinkIds.size(), static_cast<std::size_t>(model.LinkOwners.Count())) << context;
    EXPECT_EQ(model.SectionMembers.size(), static_cast<std::size_t>(model.Sections.Count())) << context;
}

TEST(LoadDatabaseFaults, EachFailingCallGivesItsTextAndKeepsTheListsAligned) {
    ScratchFolder scratch;
    DatabaseBuilder(scratch.data())
        .units({{"0012", "0001"}, {"0013", "0001"}})
        .structs({"0012", "0013"})
        .dets({5, 6})
        .detector(5, "0012")
        .detector(6, "0013")
        .links({7})
        .link(7, "0012")
        .section("0001", {"0012", "0013"});
    // A fault in one of these files ends the load with a raised failure; a fault in another file
    // is shown as a message and the load goes on.
    const std::set<std::string> directories = {"units.dir", "dets.dir", "links.dir", "struct.dir"};

    test::NativeFileSystem probeReal;
    // A run without faults records the calls that LoadDatabase makes. Its list then drives the
    // loops below, which repeat the load once for every call, fault and span.
    FaultFileSystem probe(probeReal);
    {
        DatabaseModel model;
        RecordingSink messages;
        LoadDatabase(DatabaseFolder(probe, scratch.data()), messages, model);
    }
    const std::vector<Call> calls = probe.calls();

    // Calls are numbered from 1 for FailCall, hence the k - 1 when looking one up.
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        for (Fault fault : FaultsFor(calls[k - 1].kind)) {
            for (auto span : {FaultFileSystem::Span::OnlyThisCall, FaultFileSystem::Span::FromThisCallOn}) {
                const std::string leaf = calls[k - 1].path;
                const std::string context = "call " + std::to_string(k) + " " + NameOf(calls[k - 1].kind) + " " +
                                            leaf + " " + NameOf(fault) +
                                            (span == FaultFileSystem::Span::OnlyThisCall ? " once" : " onwards");
                test::NativeFileSystem real;
                // A new FaultFileSystem for each run starts its call count afresh, so call k is
                // the one the probe recorded up to the point of the fault.
                FaultFileSystem fs(real);
                fs.FailCall(k, fault, span);
                DatabaseModel model;
                RecordingSink messages;
                std::string failure;
                try {
                    LoadDatabase(DatabaseFolder(fs, scratch.data()), messages, model);
                } catch (const Failure& raised) {
                    failure = raised.what();
                }

                ExpectParallelListsAligned(model, context);
                if (span == FaultFileSystem::Span::FromThisCallOn) {
                    // When all later calls fail too, several texts can pile up or the load can
                    // stop early, so the test asks only that the trouble is not silent. The exact
                    // texts are checked for single faults.
                    EXPECT_TRUE(!failure.empty() || !messages.messages.empty()) << context;
                    continue;
                }
                if (calls[k - 1].kind == CallKind::List) {
                    // The search for the sections: a folder that cannot be read is no empty one.
                    EXPECT_EQ(failure, "Cannot read the folder data (" + DeniedText() + ")") << context;
                    continue;
                }
                if (directories.count(leaf)) {
                    EXPECT_EQ(failure, DirectoryText(fault, leaf)) << context;
                    EXPECT_TRUE(messages.messages.empty()) << context;
                    continue;
                }
                // Messages about section files carry this prefix in front of the usual text.
                const std::string prefix = leaf.starts_with("scf") ? "rdsects." : "";
                EXPECT_EQ(failure, "") << context;
                EXPECT_EQ(messages.messages, (Texts{prefix + DataFileText(fault, leaf)})) << context;
                // The sample gives each detector, link and section a readable file, so "0000" or a
                // section without members can come only from the fault. If det00005.dta fails, the
                // sum is 1 + 0 + 0; a fault that spread to a link or the section would make it 2.
                const int owners = model.DetOwners.IndexOf("0000") >= 0 ? 1 : 0;
                const int linkOwners = model.LinkOwners.IndexOf("0000") >= 0 ? 1 : 0;
                const int sectionsWithoutList = model.SectionMembers[0] ? 0 : 1;
                EXPECT_EQ(owners + linkOwners + sectionsWithoutList, 1) << context << ": only that file is lost";
            }
        }
    }
}

}  // namespace
}  // namespace vardeck::test
