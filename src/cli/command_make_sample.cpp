#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "db/failure.h"
#include "db/printable_text.h"
#include "sample/sample_database.h"

namespace vardeck::cli {
namespace {

struct SampleCommandOptions {
    std::string root;
    SampleOptions sample;
};

int RunMakeSample(const SampleCommandOptions& options) {
    const std::filesystem::path root(options.root);
    try {
        WriteSampleDatabase(root, options.sample);
    } catch (const Failure& error) {
        std::cerr << ErrorBoxText(error.what()) << '\n';
        return kFailed;
    }
    std::cout << "Wrote a sample database of " << options.sample.units << " units to " << (root / "data").string()
              << " and its route folder " << (root / "divr").string() << ".\n";
    return kSuccess;
}

}  // namespace

void AddMakeSampleCommand(CLI::App& tool, int& exitStatus) {
    auto options = std::make_shared<SampleCommandOptions>();
    auto* command = tool.add_subcommand(
        "make-sample", "Write a made-up database into DIR/data, with its route folder DIR/divr");
    command->add_option("DIR", options->root, "Folder to write the sample into")->required();
    command->add_option("--units", options->sample.units, "Number of units")
        ->capture_default_str()
        ->check(CLI::Range(0, kMaxSampleUnits));
    command->add_option("--seed", options->sample.seed, "Seed; the same seed gives the same bytes")
        ->capture_default_str();
    command->add_flag("--upper-case", options->sample.upperCaseNames,
                      "Write every file and folder name in upper case, as a folder copied from Windows");
    command->callback([options, &exitStatus] { exitStatus = RunMakeSample(*options); });
}

}  // namespace vardeck::cli
