// SPDX-License-Identifier: MIT
#include "platform/Console.h"

#include "text/TextCodec.h"
#include "platform/Win32Support.h"

#include <streambuf>
#include <string>

namespace quillmark {
namespace {

// A stream buffer over one standard handle. Text is kept until a flush or a full buffer, and then
// written whole: as UTF-16 to a console, as the UTF-8 bytes to anything else. A character whose
// UTF-8 bytes are split by a full buffer waits for the rest. The first failed write is kept
// (GetLastError), and what follows it is dropped.
class HandleBuffer final : public std::streambuf {
public:
    explicit HandleBuffer(DWORD which) : which_(which) {}

    DWORD error() const { return error_; }

    // Writes what is pending, then closes the handle of a file or pipe (a console's stays open); the
    // close's error is kept as a write's is.
    void Close()
    {
        Write(true);
        if (closed_)
            return;
        closed_ = true;
        const HANDLE handle = ::GetStdHandle(which_);
        DWORD mode = 0;
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetConsoleMode(handle, &mode))
            return;
        if (!::CloseHandle(handle) && error_ == 0)
            error_ = ::GetLastError();
    }

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            pending_ += static_cast<char>(c);
            if (pending_.size() >= 4096)
                Write(false);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= 4096)
            Write(false);
        return count;
    }

    int sync() override
    {
        return Write(true) ? 0 : -1;
    }

private:
    // The length of pending_ without an incomplete UTF-8 sequence at its end.
    std::size_t CompleteLength() const
    {
        std::size_t end = pending_.size();
        for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue;  // a continuation byte: look further back for the lead
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back)
                end = pending_.size() - back;
            break;
        }
        return end;
    }

    bool Write(bool all)
    {
        if (error_ != 0 || closed_) {
            pending_.clear();
            return false;
        }
        const std::size_t length = all ? pending_.size() : CompleteLength();
        if (length == 0)
            return true;
        const HANDLE handle = ::GetStdHandle(which_);
        bool written = handle != nullptr && handle != INVALID_HANDLE_VALUE;
        DWORD mode = 0;
        if (written && ::GetConsoleMode(handle, &mode)) {
            const std::u16string wide = Utf8ToUtf16(std::string_view(pending_).substr(0, length));
            for (std::size_t done = 0; written && done < wide.size();) {
                DWORD put = 0;
                written = ::WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done), &put,
                                          nullptr) != 0 && put > 0;
                done += put;
            }
        } else {
            for (std::size_t done = 0; written && done < length;) {
                DWORD put = 0;
                written = ::WriteFile(handle, pending_.data() + done, static_cast<DWORD>(length - done), &put,
                                      nullptr) != 0 && put > 0;
                done += put;
            }
        }
        pending_.erase(0, length);
        if (!written) {
            error_ = ::GetLastError();
            if (error_ == 0)
                error_ = ERROR_WRITE_FAULT;  // no handle at all, or a write that put nothing
            pending_.clear();
        }
        return written;
    }

    DWORD which_;
    std::string pending_;
    DWORD error_ = 0;
    bool closed_ = false;
};

HandleBuffer& OutputBuffer()
{
    static HandleBuffer buffer(STD_OUTPUT_HANDLE);
    return buffer;
}

} // namespace

std::ostream& StandardOutput()
{
    static std::ostream stream(&OutputBuffer());
    // A console sees each line as it is printed, between the progress line's redraws on
    // standard error.
    static const bool console = [] {
        DWORD mode = 0;
        const bool isConsole = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
        if (isConsole)
            stream.setf(std::ios::unitbuf);
        return isConsole;
    }();
    (void)console;
    return stream;
}

std::ostream& StandardError()
{
    static HandleBuffer buffer(STD_ERROR_HANDLE);
    static std::ostream stream(&buffer);
    stream.setf(std::ios::unitbuf);  // as std::cerr: every message at once
    return stream;
}

bool StandardErrorIsTerminal()
{
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(handle, &mode))
        return false;
    // The progress line redraws itself with "\r" and "ESC [K"; consoles before Windows 10 print
    // the escape as it is, which only costs looks.
    ::SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */);
    return true;
}

std::optional<std::string> CloseStandardOutput()
{
    StandardOutput().flush();
    HandleBuffer& buffer = OutputBuffer();
    buffer.Close();
    // A reader that closed its end of the pipe: ERROR_NO_DATA while the pipe is being closed,
    // ERROR_BROKEN_PIPE once it is; ERROR_PIPE_NOT_CONNECTED is what Wine gives for a Unix pipe
    // whose reader is gone (`| head` in a Linux shell).
    const DWORD error = buffer.error();
    if (error == 0 || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
        return std::nullopt;
    return win32::ErrorText(error);
}

} // namespace quillmark
