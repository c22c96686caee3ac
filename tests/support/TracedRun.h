// SPDX-License-Identifier: MIT
#pragma once
// The built program run under strace (Linux), which logs the system calls of the kinds asked for,
// one a line: what a test reads to see how often the program opens or names a file. Where strace
// is not installed, or may not trace here (a container without ptrace), the run says why, and
// SKIP_WITHOUT_TRACE skips the test with it.
#include "cli/CliRunner.h"

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillmark::testing {

struct TracedRun {
    CliRun run;
    std::vector<std::string> calls;  // the log's lines; the log is removed once read
    std::string cannotTrace;         // why nothing was traced; empty where strace ran the program
};

// strace -f -qq -o log -e trace=kinds quillmark-cli args..., log a path in the test's own folder.
inline TracedRun RunTraced(const std::string& kinds, const std::vector<std::string>& args, const std::string& log)
{
    constexpr const char* kStrace = "/usr/bin/strace";
    TracedRun traced;
    if (::access(kStrace, X_OK) != 0) {
        traced.cannotTrace = "strace is not installed";
        return traced;
    }
    std::vector<std::string> command{"-f", "-qq", "-o", log, "-e", "trace=" + kinds, DefaultCli()};
    command.insert(command.end(), args.begin(), args.end());
    traced.run = RunCli(command, kStrace);
    if (traced.run.status != 0 && traced.run.err.find("ptrace") != std::string::npos)
        traced.cannotTrace = "strace may not trace here: " + traced.run.err;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        traced.calls.push_back(line);
    in.close();
    ::unlink(log.c_str());
    return traced;
}

} // namespace quillmark::testing

// A traced test's step after its run: skips the test, saying why, where nothing could be traced.
#define SKIP_WITHOUT_TRACE(traced)                                                                 \
    do {                                                                                           \
        if (!(traced).cannotTrace.empty())                                                         \
            GTEST_SKIP() << (traced).cannotTrace;                                                  \
    } while (false)
