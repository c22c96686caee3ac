// SPDX-License-Identifier: MIT
#include "platform/CopyInProgress.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace quillmark {
namespace {

// The handler may run in any thread at any moment, so it reads the mark through one atomic
// pointer and takes it away as it reads it. The mark alternates between two buffers: a buffer is
// written again only two marks later, long after a handler that saw it has finished with it.
char gCopyPaths[2][PATH_MAX];
int gNextBuffer = 0;
std::atomic<const char*> gCopyInProgress{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler needs a lock-free mark");

int SignalNumber(EndingSignal signal)
{
    switch (signal) {
    case EndingSignal::Interrupt: return SIGINT;
    case EndingSignal::Terminate: return SIGTERM;
    case EndingSignal::Hangup: return SIGHUP;
    case EndingSignal::Quit: return SIGQUIT;
    case EndingSignal::BrokenPipe: return SIGPIPE;
    case EndingSignal::User1: return SIGUSR1;
    case EndingSignal::User2: return SIGUSR2;
    case EndingSignal::Alarm: return SIGALRM;
    }
    return SIGTERM;
}

// All of them, whichever a program handles: held together, and blocked while one's handler runs.
sigset_t EndingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const EndingSignal ending : kEveryEndingSignal)
        sigaddset(&set, SignalNumber(ending));
    return set;
}

// The holds in force in any thread (EndingSignalsHeld), and an ending signal that another thread's
// handler took meanwhile and left to the last holder. Both lock-free, for the handler.
std::atomic<int> gHolds{0};
std::atomic<int> gDeferredSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free counts");

// Deletes the copy in progress and raises the signal again with its default action. In a handler
// the signal is blocked until it returns, and then ends the program; elsewhere it ends it at once.
// Only async-signal-safe calls: unlink, sigaction, raise.
void DeleteCopyAndRaise(int signal)
{
    if (const char* copy = gCopyInProgress.exchange(nullptr))
        ::unlink(copy);
    // So that the parent sees the program killed by the signal (a shell loop stops at Ctrl-C, as
    // for any other program).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

extern "C" void DeleteCopyAndEnd(int signal)
{
    const int savedErrno = errno;
    // Noted before the holds are counted, as the last holder counts them before it looks at the
    // note: one of the two always ends the program.
    gDeferredSignal.store(signal);
    if (gHolds.load() == 0)
        DeleteCopyAndRaise(signal);
    errno = savedErrno;
}

} // namespace

void DeleteCopyInProgressOn(std::initializer_list<EndingSignal> signals)
{
    for (const EndingSignal ending : signals) {
        const int number = SignalNumber(ending);
        struct sigaction previous {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = DeleteCopyAndEnd;
        handler.sa_mask = EndingSignalSet();
        handler.sa_flags = SA_RESTART;
        ::sigaction(number, &handler, nullptr);
    }
}

void FailWritesPastTheFileSizeLimit()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

EndingSignalsHeld::EndingSignalsHeld()
{
    static_assert(sizeof(saved_) >= sizeof(sigset_t), "room for a signal mask");
    const sigset_t set = EndingSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(saved_));
    gHolds.fetch_add(1);
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    const bool last = gHolds.fetch_sub(1) == 1;
    // A signal sent to this thread, or to a program whose other threads also hold it, waited in
    // the mask: it comes now, and its handler (or its default action) ends the program.
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
    if (!last)
        return;
    if (const int deferred = gDeferredSignal.exchange(0); deferred != 0)
        DeleteCopyAndRaise(deferred);
}

void MarkCopyInProgress(const std::string& path)
{
    if (path.size() >= PATH_MAX) {
        // No file of such a path can be made; nothing to delete.
        gCopyInProgress.store(nullptr);
        return;
    }
    char* buffer = gCopyPaths[gNextBuffer];
    gNextBuffer ^= 1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    gCopyInProgress.store(buffer);
}

void ClearCopyInProgress()
{
    gCopyInProgress.store(nullptr);
}

} // namespace quillmark
