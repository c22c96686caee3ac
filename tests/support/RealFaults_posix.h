// SPDX-License-Identifier: MIT
#pragma once
// Linux form of support/RealFaults.h: a tmpfs mounted in a mount namespace of this process, a
// forked child that gives up root for "nobody", and the append-only and immutable inode flags.
#include "support/FileChecks.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillmark::testing {

// An extended attribute of the file, set, and the size of its value (-1 where it has none).
inline bool SetAttribute(const std::string& path, const char* name, const void* value, std::size_t size)
{
    return ::setxattr(path.c_str(), name, value, size, 0) == 0;
}

inline long AttributeSize(const std::string& path, const char* name)
{
    return static_cast<long>(::getxattr(path.c_str(), name, nullptr, 0));
}

inline bool IsRoot()
{
    return ::geteuid() == 0;
}

// A FIFO at the path; false where none can be made.
inline bool MakeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0444) == 0;
}

// The append-only (chattr +a) or immutable (chattr +i) flag of a file or folder, set while the
// object lives and cleared when it goes, so that the temporary folder can be removed again.
class InodeFlagSet {
public:
    enum Flag { AppendOnly, Immutable };

    InodeFlagSet(std::string path, Flag flag) : path_(std::move(path)), flag_(flag == AppendOnly ? FS_APPEND_FL : FS_IMMUTABLE_FL)
    {
        if (::geteuid() != 0) {
            reason_ = "only root may set the append-only and immutable flags";
            return;
        }
        set_ = Change(true);
        if (!set_)
            reason_ = std::string("the file system keeps no such flag here: ") + std::strerror(errno);
    }
    ~InodeFlagSet()
    {
        if (set_)
            Change(false);
    }
    InodeFlagSet(const InodeFlagSet&) = delete;
    InodeFlagSet& operator=(const InodeFlagSet&) = delete;

    bool set() const { return set_; }
    const std::string& reason() const { return reason_; }

private:
    bool Change(bool on) const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | flag_) : (flags & ~flag_);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    std::string path_;
    int flag_;
    bool set_ = false;
    std::string reason_;
};

// A tmpfs of the given size on a folder of its own. It is mounted in a mount namespace of this
// process, made once, so that nothing shows outside the test and nothing stays mounted after it.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes) : path_(dir_ / "small")
    {
        if (!PrivateMounts(reason_))
            return;
        ::mkdir(path_.c_str(), 0755);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool available() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a filler file until the file system refuses more, so that the next byte that needs
    // a block of its own fails with "no space left".
    void FillUp() const
    {
        const int fd = ::open((*this / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create the filler");
        const std::vector<char> block(4096, 'f');
        for (;;) {
            const ssize_t put = ::write(fd, block.data(), block.size());
            if (put > 0)
                continue;
            if (put < 0 && errno == EINTR)
                continue;
            break;
        }
        ::close(fd);
    }

private:
    static bool PrivateMounts(std::string& reason)
    {
        static std::string why = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("cannot make a mount namespace (needs root): ") + std::strerror(errno);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("cannot make the mounts private: ") + std::strerror(errno);
            return std::string();
        }();
        reason = why;
        return why.empty();
    }

    TempDir dir_;
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

// Runs work in a child process that has given up root for the user "nobody" (65534), and gives
// back what work answered, or "exception: ..." when it threw. The child's folders must let that
// user in; TempDir's do not by themselves (0700).
class UnprivilegedChild {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;

    // Empty when this process can run such a child; otherwise why not.
    static std::string Unavailable()
    {
        if (::geteuid() != 0)
            return "only root can start a child as another user";
        return {};
    }

    static std::string Run(const std::function<std::string()>& work)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            throw std::runtime_error("pipe failed");
        const pid_t child = ::fork();
        if (child < 0)
            throw std::runtime_error("fork failed");
        if (child == 0) {
            ::close(channel[0]);
            std::string answer;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0) {
                answer = "exception: cannot become nobody";
            } else {
                try {
                    answer = work();
                } catch (const std::exception& error) {
                    answer = std::string("exception: ") + error.what();
                }
            }
            const ssize_t ignored = ::write(channel[1], answer.data(), answer.size());
            (void)ignored;
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string answer;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
            if (got > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            answer += " (the child did not end normally)";
        return answer;
    }
};

// Waits up to ten seconds for the child to end and gives its status; a child still running then
// (a handler that never ends the program) is killed, so that the test fails instead of hanging.
inline std::optional<int> WaitWithDeadline(pid_t child)
{
    for (int tenths = 0; tenths < 100; ++tenths) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        ::usleep(100 * 1000);
    }
    ::kill(child, SIGKILL);
    int ignored = 0;
    ::waitpid(child, &ignored, 0);
    return std::nullopt;
}

} // namespace quillmark::testing
