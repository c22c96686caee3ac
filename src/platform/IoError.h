// SPDX-License-Identifier: MIT
#pragma once
// The one error type of file work: which operation failed, on which path, and why (the OS's text).
#include <stdexcept>
#include <string>

namespace quillmark {

class IoError : public std::runtime_error {
public:
    // errorNumber is an errno value on Linux and a Windows error code (GetLastError) on Windows;
    // 0 where the failure is ours (a short read, a read-only file).
    IoError(std::string operation, std::string path, int errorNumber, std::string reason = {});

    const std::string& operation() const noexcept { return operation_; }
    const std::string& path() const noexcept { return path_; }
    int errorNumber() const noexcept { return errorNumber_; }
    const std::string& reason() const noexcept { return reason_; }
    // Whether the system said that the file to be made exists already.
    bool AlreadyExists() const noexcept;

private:
    std::string operation_;
    std::string path_;
    int errorNumber_;
    std::string reason_;
};

// The system's text for an error number as IoError takes it (strerror on Linux, the system message
// of a Windows error code on Windows): the one part of the error that differs by system.
std::string SystemErrorText(int errorNumber);

} // namespace quillmark
