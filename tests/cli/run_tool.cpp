/*
 * Starts the built tool for a test and returns what it printed and how it ended. Plain runs go
 * through RunProgram; terminal runs fork the tool on a pseudo-terminal of their own, the shorter
 * overload passing an empty trigger to the longer one. There the parent types the input, gathers
 * the screen text until reading stops, and then collects the exit status and any stderr sent to a
 * file.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "support/program_output.h"

namespace vardeck::test {

namespace {

// The pointers lead into the strings of `command`, so that vector must outlive the result and stay
// unchanged. execv finds the end of the list by the closing null.
std::vector<char*> Argv(std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (auto& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder) {
    return RunToolAs(std::nullopt, arguments, workingFolder);
}

ToolRun RunToolAs(std::optional<unsigned> user, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingFolder) {
    ProgramCall call;
    call.program = VARDECK_CLI_PATH;
    call.arguments = arguments;
    call.workingFolder = workingFolder;
    call.user = user;
    // The braces fill the ProgramRun base; endedBySignal keeps its 0 on this path.
    return {RunProgram(call)};
}

ToolRun RunToolOnTerminal(const std::vector<std::string>& arguments, const std::string& typed,
                          const Terminal& terminal) {
    return RunToolOnTerminal(arguments, typed, {}, terminal);
}

ToolRun RunToolOnTerminal(const std::vector<std::string>& arguments, const std::string& typed,
                          const TerminalTrigger& trigger, const Terminal& terminal) {
    std::vector<std::string> command{VARDECK_CLI_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Argv(command);
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/vardeck-cli-terminal-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a folder for the tool's stderr");
    const std::filesystem::path outputs(pattern);
    const std::string errPath = (outputs / "err").string();

    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = terminal.columns;
    // forkpty makes the terminal the child's controlling one, which lets a typed Ctrl-C reach the
    // tool as an interrupt.
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error("cannot start the tool on a pseudo-terminal");
    if (child == 0) {
        if (terminal.term.empty())
            unsetenv("TERM");
        else
            setenv("TERM", terminal.term.c_str(), 1);
        if (terminal.errorsToFile) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // _exit skips the exit handlers and unflushed buffers that the fork copied from the
            // test. 126 marks a failed redirection, 127 below a failed execv.
            if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        }
        if (terminal.inputFromNothing) {
            const int in = open("/dev/null", O_RDONLY);
            if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The terminal keeps the typed line until the tool reads it.
    if (!typed.empty() && write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
        throw std::runtime_error("cannot type on the pseudo-terminal");
    ToolRun run;
    char buffer[4096];
    // Reading fails (EIO) once the tool has ended and closed the terminal.
    bool triggered = trigger.when.empty();
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
        run.out.append(buffer, got);
        // The search covers everything read so far, so a text split between two reads is still
        // found. An empty `when` counts as triggered from the start, and nothing is sent.
        if (triggered || run.out.find(trigger.when) == std::string::npos) continue;
        triggered = true;
        if (!trigger.keys.empty() && write(master, trigger.keys.data(), trigger.keys.size()) < 0)
            throw std::runtime_error("cannot type on the pseudo-terminal");
        if (trigger.signal) kill(child, trigger.signal);
        if (trigger.typedAgainAfterMs > 0) {
            usleep(static_cast<useconds_t>(trigger.typedAgainAfterMs) * 1000);
            if (write(master, trigger.keys.data(), trigger.keys.size()) < 0)
                throw std::runtime_error("cannot type on the pseudo-terminal");
        }
    }
    close(master);
    int status = 0;
    // Waiting comes after reading to the end: a tool blocked on a full terminal would otherwise
    // never exit.
    waitpid(child, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (terminal.errorsToFile) run.err = ReadOutput(errPath);
    std::filesystem::remove_all(outputs);
    run.endedBySignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

}  // namespace vardeck::test
