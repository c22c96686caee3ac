// SPDX-License-Identifier: MIT
#pragma once
// Windows form of cli/CliRunner.h: runs the built quillmark-cli.exe as a separate process
// (CreateProcessW, the arguments quoted as the C runtime splits them) and collects what it
// printed and its exit status.
#include "support/TempDir.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace quillmark::testing {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::wstring WideText(const std::string& utf8)
{
    const std::u8string text(utf8.begin(), utf8.end());
    return std::filesystem::path(text).wstring();
}

// One argument as the C runtime's parser gives it back: in double quotes, backslashes before a
// quote doubled, a quote escaped.
inline std::wstring Quoted(const std::wstring& argument)
{
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            result.append(backslashes * 2 + 1, L'\\');
        else
            result.append(backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    result += L'"';
    return result;
}

// The quillmark-cli.exe beside this test program when there is one (the Windows stage runs copies
// of both from a folder that its unprivileged user may enter), else the one of the build.
inline std::string DefaultCli()
{
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const std::filesystem::path beside = std::filesystem::path(self).parent_path() / L"quillmark-cli.exe";
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error)) {
            const std::u8string text = beside.u8string();
            return std::string(text.begin(), text.end());
        }
    }
    return QUILLMARK_CLI_PATH;
}

// The whole stage runs as one unprivileged user: the program it may run is the default one.
inline std::string CliForAnyUser()
{
    return DefaultCli();
}

// Where the program's standard output goes when it is not collected: a file opened for writing
// (one on a full disk), or a pipe whose reading end is closed before the program starts.
// ignorePipeSignal and closed (no standard output at all) are Linux's: Windows has no SIGPIPE,
// every closed pipe fails the write, and the tests leave closed out there.
struct OutputTarget {
    std::string path;
    bool closedPipe = false;
    bool ignorePipeSignal = false;
    bool closed = false;
};

inline CliRun RunCli(const std::vector<std::string>& args, const std::string& program = DefaultCli(),
                     const OutputTarget* target = nullptr)
{
    TempDir outputs;
    const std::wstring outPath = WideText(target != nullptr ? target->path : outputs / "out");
    const std::wstring errPath = WideText(outputs / "err");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = INVALID_HANDLE_VALUE;
    if (target != nullptr && target->closedPipe) {
        HANDLE reading = nullptr;
        if (::CreatePipe(&reading, &out, &inherit, 0))
            ::CloseHandle(reading);
        else
            out = INVALID_HANDLE_VALUE;
    } else {
        out = ::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    }
    const HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    const HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the output files");

    std::wstring commandLine = Quoted(WideText(program));
    for (const std::string& arg : args)
        commandLine += L" " + Quoted(WideText(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(WideText(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    ::CloseHandle(in);
    if (!started)
        throw std::runtime_error("cannot start " + program);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    CliRun run;
    run.status = static_cast<int>(code);
    run.out = target != nullptr ? std::string() : ReadBytes(outputs / "out");
    run.err = ReadBytes(outputs / "err");
    return run;
}

} // namespace quillmark::testing
