#pragma once
// runCommand on Windows (included by tests/support/run_command.h): the program started with
// CreateProcessW and a UTF-16 command line, so non-ASCII arguments arrive intact, standard
// output and error into files, no input.

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>

namespace lumetra::testing {

// One argument quoted the way the C runtime's and CommandLineToArgvW's parsers split it
// back: backslashes are literal except before a quote, where they and the quote are escaped.
inline std::wstring quotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

inline HANDLE inheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

inline CommandResult runCommand(const std::string& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& workingDirectory = {},
                                const std::optional<std::string>& pipedInput = std::nullopt) {
    TempDir capture;
    // Absolute before the working folder changes, so a path without a drive stays on its own.
    const std::filesystem::path executable = std::filesystem::absolute(utf8Name(program));
    std::wstring commandLine = quotedArgument(executable.native());
    for (const std::string& argument : arguments) commandLine += L" " + quotedArgument(utf8Name(argument).native());

    const HANDLE out = inheritableFile(capture / "out", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = inheritableFile(capture / "err", GENERIC_WRITE, CREATE_ALWAYS);
    // Standard input: nothing, or a pipe that a thread of ours fills and then closes.
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE feed = INVALID_HANDLE_VALUE;
    if (pipedInput) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        CreatePipe(&in, &feed, &inherit, 1 << 16);
        SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
    } else {
        in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    CommandResult result;
    const std::wstring folder = workingDirectory.empty() ? std::wstring() : workingDirectory.native();
    // Wine now and then fails to start a process on a loaded machine with ERROR_INTERNAL_ERROR
    // before the program runs a single line; starting it again is what a person would do.
    bool started = false;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                 nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
        startError = started ? 0 : GetLastError();
        if (startError != ERROR_INTERNAL_ERROR) break;
    }
    std::thread feeder;
    if (feed != INVALID_HANDLE_VALUE) {
        // The child holds its own copy of the read end: ours goes, so that the pipe ends when
        // the feeder closes its end (or breaks when the child leaves early).
        CloseHandle(std::exchange(in, INVALID_HANDLE_VALUE));
        feeder = std::thread([feed, &pipedInput] {
            std::string_view left = *pipedInput;
            DWORD written = 0;
            while (!left.empty() && WriteFile(feed, left.data(), static_cast<DWORD>(std::min<std::size_t>(left.size(), 1 << 16)),
                                              &written, nullptr)) {
                left.remove_prefix(written);
            }
            CloseHandle(feed);
        });
    }
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (feeder.joinable()) feeder.join();
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    result.out = readBytes(capture / "out");
    result.err = readBytes(capture / "err");
    if (startError != 0) result.err += "runCommand: CreateProcessW failed with error " + std::to_string(startError);
    return result;
}

}  // namespace lumetra::testing
