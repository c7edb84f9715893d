// vardeck-hold: holds a database folder or a file the way another program
// does, through the platform's own layer, until its standard input ends (or
// for the seconds given), so that a test can run the tool beside it in a
// process of its own.
//   vardeck-hold lock DIR [SECONDS]        the folder lock of a run
//   vardeck-hold file DIR NAME [SECONDS]   the file opened with sharing denied
// Prints "held" once it holds it; exits 1 when it cannot.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "platform/file_system.h"
#include "platform/native_file_system.h"

int main(int argc, char** argv) {
    using namespace vardeck;
    const std::string what = argc > 2 ? argv[1] : "";
    const bool lock = what == "lock" && (argc == 3 || argc == 4);
    const bool file = what == "file" && (argc == 4 || argc == 5);
    if (!lock && !file) {
        std::cerr << "usage: vardeck-hold lock DIR [SECONDS] | file DIR NAME [SECONDS]\n";
        return 2;
    }
    const std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
    const FolderPath folder{std::filesystem::path(argv[2]), {}};
    std::unique_ptr<FolderLock> held;
    std::unique_ptr<ReadableFile> opened;
    const IoStatus status =
        lock ? fs->LockFolder(folder, &held) : fs->Open(In(folder, argv[3]), OpenMode::ReadExclusive, &opened);
    if (!status.ok()) {
        std::cerr << "cannot hold it: " << status.Text() << '\n';
        return 1;
    }
    std::cout << "held" << std::endl;
    const int secondsArgument = lock ? 3 : 4;
    if (argc > secondsArgument) {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[secondsArgument])));
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    }
    return 0;
}
