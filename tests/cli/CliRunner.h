#pragma once
// Runs the built quillmark-cli as a separate process and collects what it printed and its status.
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

inline std::string SlurpAndRemove(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path.c_str());
    return text;
}

// The built program, copied once into a temporary folder that every user may enter: the
// unprivileged user of a step cannot run it from a build folder inside a private (0700) folder.
inline const std::string& CliForAnyUser()
{
    static TempDir folder;
    static const std::string program = [] {
        ::chmod(folder.path().c_str(), 0755);
        const std::string copy = folder / "quillmark-cli";
        std::filesystem::copy_file(QUILLMARK_CLI_PATH, copy);
        return copy;
    }();
    return program;
}

// Standard input is /dev/null and both outputs go to files, so neither is a terminal.
inline CliRun RunCli(const std::vector<std::string>& args, const std::string& program = QUILLMARK_CLI_PATH)
{
    // In the temporary folder the environment names ($TMPDIR), as every test's files are.
    const std::string top = std::filesystem::temp_directory_path().string();
    std::string outPath = top + "/quillmark-cli-out-XXXXXX";
    std::string errPath = top + "/quillmark-cli-err-XXXXXX";
    const int outFd = ::mkstemp(outPath.data());
    const int errFd = ::mkstemp(errPath.data());
    if (outFd < 0 || errFd < 0)
        throw std::runtime_error("mkstemp failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);

    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    ::close(errFd);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);
    int wait = 0;
    ::waitpid(pid, &wait, 0);

    CliRun run;
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    run.out = SlurpAndRemove(outPath);
    run.err = SlurpAndRemove(errPath);
    return run;
}

} // namespace quillmark::testing
