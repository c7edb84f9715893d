#include "run_window_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/program_output.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vardeck::test {
namespace {

std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::vector<std::string> WindowProgramRun::ErrLines() const { return LinesOf(err); }

WindowProgramRun RunWindowProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                                  const std::filesystem::path& workingFolder, std::chrono::milliseconds limit) {
    // Output goes to files, so neither stream can fill a pipe and stall the program.
    char pattern[] = "/tmp/vardeck-window-run-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a folder for the program's output");
    const std::filesystem::path outputs(pattern);
    const std::string outPath = (outputs / "out").string();
    const std::string errPath = (outputs / "err").string();

    std::vector<std::string> command{VARDECK_WINDOW_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = environment;
    std::vector<char*> argv = NullTerminated(command);
    std::vector<char*> envp = NullTerminated(variables);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot start the program");
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        if (chdir(workingFolder.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    WindowProgramRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            run.stillRunning = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.stillRunning) run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadOutput(outPath);
    run.err = ReadOutput(errPath);
    std::filesystem::remove_all(outputs);
    return run;
}

}  // namespace vardeck::test
