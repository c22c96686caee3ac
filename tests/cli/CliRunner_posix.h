// SPDX-License-Identifier: MIT
#pragma once
// Linux form of cli/CliRunner.h: posix_spawn, both outputs into files of the temporary folder.
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillmark::testing {

struct CliRun {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The words as execv and posix_spawn take them: pointers into words, then a null pointer.
inline std::vector<char*> ArgvOf(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

inline std::string SlurpAndRemove(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path.c_str());
    return text;
}

// The built program, copied once into a temporary folder that every user may enter: the
// unprivileged user of a step cannot run it from a build folder inside a private (0700) folder.
// The copy is portable and keeps its journal of runs beside it: the folder and the journal belong
// to that user, so that the user's runs can write it as well as root's.
inline const std::string& CliForAnyUser()
{
    static TempDir folder;
    static const std::string program = [] {
        ::chmod(folder.path().c_str(), 0755);
        const std::string copy = folder / "quillmark-cli";
        std::filesystem::copy_file(QUILLMARK_CLI_PATH, copy);
        const std::string journal = folder / "quillmark.journal";
        const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        if (::geteuid() == 0) {
            (void)::chown(folder.path().c_str(), 65534, 65534);
            (void)::chown(journal.c_str(), 65534, 65534);
        }
        return copy;
    }();
    return program;
}

// Where the program's standard output goes when it is not collected: a path opened for writing
// ("/dev/full"), or a pipe whose reading end is closed before the program starts (the reader of
// `| head` gone). ignorePipeSignal: the program starts with SIGPIPE ignored, as a child of a
// program that ignores it does, so that its writes fail with EPIPE instead of ending it.
// closed: the program starts without a standard output (`>&-`).
struct OutputTarget {
    std::string path;
    bool closedPipe = false;
    bool ignorePipeSignal = false;
    bool closed = false;
};

// The program the tests run unless they name another; the Windows form picks a copy beside the test.
inline std::string DefaultCli()
{
    return QUILLMARK_CLI_PATH;
}

// Standard input is /dev/null and both outputs go to files, so neither is a terminal; with a
// target, standard output goes there instead and out stays empty.
inline CliRun RunCli(const std::vector<std::string>& args, const std::string& program = DefaultCli(),
                     const OutputTarget* target = nullptr)
{
    // In the temporary folder the environment names ($TMPDIR), as every test's files are.
    const std::string top = std::filesystem::temp_directory_path().string();
    std::string outPath = top + "/quillmark-cli-out-XXXXXX";
    std::string errPath = top + "/quillmark-cli-err-XXXXXX";
    int outFd = ::mkstemp(outPath.data());
    const int errFd = ::mkstemp(errPath.data());
    if (outFd < 0 || errFd < 0)
        throw std::runtime_error("mkstemp failed");
    if (target != nullptr) {
        ::close(outFd);
        ::unlink(outPath.c_str());
        if (target->closed) {
            outFd = ::open("/dev/null", O_WRONLY);  // a stand-in, closed in the child
        } else if (target->closedPipe) {
            int ends[2];
            if (::pipe(ends) != 0)
                throw std::runtime_error("pipe failed");
            ::close(ends[0]);
            outFd = ends[1];
        } else {
            outFd = ::open(target->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (outFd < 0)
            throw std::runtime_error("cannot open the program's standard output");
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (target != nullptr && target->closed)
        posix_spawn_file_actions_addclose(&actions, 1);
    // An ignored signal stays ignored across exec: SIGPIPE starts at its default unless asked for,
    // whatever the test's own parent (ctest, a shell) left it at.
    const bool ignorePipe = target != nullptr && target->ignorePipeSignal;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!ignorePipe)
        sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction previous{};
    if (ignorePipe) {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
    }

    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = ArgvOf(words);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (ignorePipe)
        ::sigaction(SIGPIPE, &previous, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    ::close(errFd);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);
    int wait = 0;
    ::waitpid(pid, &wait, 0);

    CliRun run;
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    run.out = target != nullptr ? std::string() : SlurpAndRemove(outPath);
    run.err = SlurpAndRemove(errPath);
    return run;
}

} // namespace quillmark::testing
