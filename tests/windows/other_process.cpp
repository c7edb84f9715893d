#include "windows/other_process.h"

#include <windows.h>

#include <stdexcept>

namespace vardeck::test {
namespace {

std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// The folder of the running test program, where the build puts vardeck-hold too.
std::filesystem::path ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// Runs a command line and gives its exit code; -1 when it could not start.
int Run(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

bool IsReparsePoint(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

HoldingProcess::HoldingProcess(const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, &inherited, 0) || !CreatePipe(&outputRead, &outputWrite, &inherited, 0))
        throw std::runtime_error("cannot make the pipes of vardeck-hold");
    // The test's own ends stay with the test.
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);

    std::wstring command = Quoted((ProgramFolder() / "vardeck-hold.exe").wstring());
    for (const std::string& argument : arguments) command += L" " + Quoted(std::filesystem::path(argument).wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    if (!started) {
        CloseHandle(inputWrite);
        CloseHandle(outputRead);
        throw std::runtime_error("cannot start vardeck-hold");
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    input_ = inputWrite;
    // "held" and a line break once it holds; the end of its output when it gave up.
    std::string said;
    char buffer[64];
    DWORD got = 0;
    while (said.find('\n') == std::string::npos && ReadFile(outputRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
        said.append(buffer, got);
    CloseHandle(outputRead);
    holds_ = said.starts_with("held");
}

HoldingProcess::~HoldingProcess() {
    CloseHandle(input_);
    if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    CloseHandle(process_);
}

bool MakeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target) {
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsReparsePoint(link))
        return true;
    // wine: its kernel32 tells the Linux path, and a Linux program starts by that path.
    using UnixName = char* (*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    char* linkName = unixName(std::filesystem::absolute(link).c_str());
    char* targetName = unixName(std::filesystem::absolute(target).c_str());
    bool made = false;
    if (linkName && targetName) {
        const std::string command = std::string("/bin/ln -s ") + targetName + " " + linkName;
        // Names of the test's own scratch folder: no spaces, no quotes.
        // Neither the end nor the exit code of a Linux program comes back through wine: the link tells.
        Run(std::wstring(command.begin(), command.end()));
        for (int wait = 0; wait < 100 && !made; ++wait) {
            made = IsReparsePoint(link);
            if (!made) Sleep(50);
        }
    }
    HeapFree(GetProcessHeap(), 0, linkName);
    HeapFree(GetProcessHeap(), 0, targetName);
    return made;
}

}  // namespace vardeck::test
