/*
 * Runs a program in a forked child whose output goes to two files in a fresh folder under /tmp,
 * and reads them back once the child has ended. With files rather than pipes, a child that writes
 * a lot does not block while the parent only waits. The argument and environment arrays are built
 * before the fork, so the child does little more than system calls before exec.
 */
#include "support/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/program_output.h"

namespace vardeck::test {
namespace {

// The pointers lead into the given texts, which must outlive them unchanged; the null at the end
// is what exec needs to find the end of the array.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child, or ends it at the time limit.
int WaitFor(pid_t child, const ProgramCall& call, ProgramRun& run) {
    int status = 0;
    if (!call.limit) {
        waitpid(child, &status, 0);
        return status;
    }
    const auto deadline = std::chrono::steady_clock::now() + *call.limit;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            run.stillRunning = true;
            kill(child, SIGKILL);
            // The killed child still has to be reaped, or it would stay behind as a zombie.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

}  // namespace

std::vector<std::string> ProgramRun::ErrLines() const { return LinesOf(err); }

ProgramRun RunProgram(const ProgramCall& call) {
    char pattern[] = "/tmp/vardeck-program-run-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a folder for the program's output");
    const std::filesystem::path outputs(pattern);
    const std::string outPath = (outputs / "out").string();
    const std::string errPath = (outputs / "err").string();

    std::vector<std::string> command{call.program.string()};
    command.insert(command.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> argv = NullTerminated(command);
    std::vector<std::string> variables = call.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = NullTerminated(variables);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot start " + call.program.string());
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        if (!call.workingFolder.empty() && chdir(call.workingFolder.c_str()) != 0) _exit(126);
        // The group is changed first: once the user is no longer root, changing the group would be
        // refused.
        if (call.user && geteuid() == 0 &&
            (setresgid(*call.user, *call.user, *call.user) != 0 || setresuid(*call.user, *call.user, *call.user) != 0))
            _exit(125);
        if (call.environment)
            execve(argv[0], argv.data(), envp.data());
        else
            execv(argv[0], argv.data());
        // Reached only when exec failed. _exit leaves without running the parent's exit handlers
        // or flushing its copied stream buffers.
        _exit(127);
    }

    ProgramRun run;
    const int status = WaitFor(child, call, run);
    // A child ended by a signal gives -1; one ended at the time limit leaves exitStatus as it was.
    if (!run.stillRunning) run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadOutput(outPath);
    run.err = ReadOutput(errPath);
    std::filesystem::remove_all(outputs);
    return run;
}

}  // namespace vardeck::test
