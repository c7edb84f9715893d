/*
 * Adds the `make-sample` subcommand, which writes a generated database below a given folder. The
 * unit count and the seed arrive as text; RunMakeSample turns them into numbers and refuses a bad
 * one as a usage error before anything is written. The result line then takes its counts from the
 * files just written, not from the options.
 */
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/number_arguments.h"
#include "cli/run_summary.h"
#include "db/database_model.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "db/printable_text.h"
#include "platform/native_file_system.h"
#include "platform/path_bytes.h"
#include "sample/sample_database.h"

namespace vardeck::cli {
namespace {

struct SampleCommandOptions {
    std::string root;
    // Both number defaults come from a default-made SampleOptions, so the help shows the values
    // the sample writer itself starts from. They are kept as text because WholeNumber does the
    // parsing and the range check.
    std::string units = std::to_string(SampleOptions{}.units);
    std::string seed = std::to_string(SampleOptions{}.seed);
    bool upperCaseNames = false;
    bool quiet = false;
};

// "40 units, 36 in service": what `list` will show of the sample, read back
// from its units.dir.
std::string UnitsWritten(const std::filesystem::path& data) {
    const std::unique_ptr<FileSystem> native = MakeNativeFileSystem();
    FileSystem& fs = *native;
    DatabaseModel model;
    LoadUnits(DatabaseFolder(fs, data), model);
    // ActiveUnits can be unset after the load, which is reported as 0 in service.
    return Counted(model.UnitRecords.size(), "unit", "units") + ", " +
           std::to_string(model.ActiveUnits ? model.ActiveUnits->Count() : 0) + " in service";
}

int RunMakeSample(ToolState& state, const CLI::App& command, const SampleCommandOptions& options) {
    SampleOptions sample;
    // The range is tested on the wide value, before the cast to int further down. Zero is accepted
    // and asks for a sample without units.
    const auto units = WholeNumber(options.units, 0, static_cast<std::uint64_t>(kMaxSampleUnits));
    if (!units)
        return state.UsageError(command, "--units takes a number of units from 0 to " +
                                             std::to_string(kMaxSampleUnits) + ", e.g. 5000");
    // The upper limit is that of the 64-bit type itself, so a seed that fits is not turned down
    // for its size.
    const auto seed = WholeNumber(options.seed, 0, std::numeric_limits<std::uint64_t>::max());
    if (!seed)
        return state.UsageError(command, "--seed takes a whole number from 0 to " +
                                             std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", e.g. 7");
    sample.units = static_cast<int>(*units);
    sample.seed = *seed;
    sample.upperCaseNames = options.upperCaseNames;

    const std::filesystem::path root = PathFromBytes(options.root);
    try {
        WriteSampleDatabase(root, sample);
        // UnitsWritten loads the sample again, so a Failure can still come after the files are
        // written; it then ends in the same handler. With --quiet that second read is left out.
        if (!options.quiet)
            std::cout << "Wrote a sample database of " << UnitsWritten(root / "data")
                      << ", to " << PrintablePath(root / "data") << " and its route folder "
                      << PrintablePath(root / "divr") << ".\n";
    } catch (const Failure& error) {
        state.reporter.ShowFailure(error.what());
        return kFailed;
    }
    return kSuccess;
}

}  // namespace

void AddMakeSampleCommand(CLI::App& tool, ToolState& state) {
    auto options = std::make_shared<SampleCommandOptions>();
    auto* command = tool.add_subcommand(
        "make-sample", "Write a made-up database into DIR/data, with its route folder DIR/divr");
    command->add_option("DIR", options->root, "Folder to write the sample into")->required();
    command->add_option("--units", options->units, "Number of units, in and out of service (0 to " +
                                                        std::to_string(kMaxSampleUnits) + ")")
        ->option_text("N")
        ->capture_default_str();
    command->add_option("--seed", options->seed, "Seed; the same seed gives the same bytes")
        ->option_text("S")
        ->capture_default_str();
    command->add_flag("--upper-case", options->upperCaseNames,
                      "Write every file and folder name in upper case, as a folder copied from Windows");
    AddQuietFlag(*command, options->quiet);
    // The command is captured too, since RunMakeSample reports a bad number as a usage error of
    // this subcommand.
    command->callback([options, command, &state] { state.exitStatus = RunMakeSample(state, *command, *options); });
}

}  // namespace vardeck::cli
