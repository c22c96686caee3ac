// SPDX-License-Identifier: MIT
#include "platform/Console.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace quillmark {
namespace {

// Standard output's bytes, written to descriptor 1 when the buffer is full or flushed. The first
// failed write is kept (errno): the C library's stdout keeps only that some write failed.
class DescriptorBuffer final : public std::streambuf {
public:
    DescriptorBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

    int error() const { return error_; }

    // Flushes, then closes the descriptor; the error of either is kept as a write's is.
    void Close()
    {
        Drain();
        if (closed_)
            return;
        closed_ = true;
        // A program started with standard output closed that printed nothing has lost nothing.
        if (::close(STDOUT_FILENO) != 0 && errno != EINTR && error_ == 0 && (errno != EBADF || wrote_))
            error_ = errno;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain()
    {
        const char* next = pbase();
        const char* const end = pptr();
        setp(buffer_, buffer_ + sizeof buffer_);
        if (error_ != 0 || closed_)
            return false;  // lost already: what follows is dropped, not written after a gap
        while (next < end) {
            wrote_ = true;
            const ssize_t put = ::write(STDOUT_FILENO, next, static_cast<std::size_t>(end - next));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error_ = put < 0 ? errno : EIO;
                return false;
            }
            next += put;
        }
        return true;
    }

    char buffer_[8192];
    int error_ = 0;
    bool wrote_ = false;
    bool closed_ = false;
};

DescriptorBuffer& OutputBuffer()
{
    static DescriptorBuffer buffer;
    return buffer;
}

} // namespace

std::ostream& StandardOutput()
{
    static std::ostream stream(&OutputBuffer());
    // A terminal sees each line as it is printed, between the progress line's redraws on standard
    // error, as the C library's line buffering would show it.
    static const bool terminal = [] {
        const bool isTerminal = ::isatty(STDOUT_FILENO) == 1;
        if (isTerminal)
            stream.setf(std::ios::unitbuf);
        return isTerminal;
    }();
    (void)terminal;
    return stream;
}

std::ostream& StandardError()
{
    return std::cerr;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> CloseStandardOutput()
{
    StandardOutput().flush();
    DescriptorBuffer& buffer = OutputBuffer();
    buffer.Close();
    // EPIPE: the reader closed the pipe while SIGPIPE was ignored (by a parent, inherited).
    if (buffer.error() == 0 || buffer.error() == EPIPE)
        return std::nullopt;
    return std::string(std::strerror(buffer.error()));
}

} // namespace quillmark
