// SPDX-License-Identifier: MIT
#pragma once
// The temporary new file that is being written right now (a settings file's replacement), so that
// a program ended by a signal deletes it instead of leaving a partial one beside the file it was
// made for.
#include <initializer_list>
#include <string>

namespace quillmark {

enum class EndingSignal {
    Interrupt,   // Ctrl-C in a terminal
    Terminate,   // kill, and the session's end at a logout
    Hangup,      // the terminal closed, an ssh connection dropped
    Quit,        // Ctrl-\ in a terminal
    BrokenPipe,  // the reader of a pipe went away
    User1,
    User2,
    Alarm,
};

// Every signal whose default action ends the program and that a user, a terminal or a pipe sends
// in the ordinary course: what both programs hand to DeleteCopyInProgressOn.
inline constexpr std::initializer_list<EndingSignal> kEveryEndingSignal = {
    EndingSignal::Interrupt, EndingSignal::Terminate, EndingSignal::Hangup, EndingSignal::Quit,
    EndingSignal::BrokenPipe, EndingSignal::User1, EndingSignal::User2, EndingSignal::Alarm};

// From now on each of these signals deletes the copy in progress, if there is one, and then ends
// the program as the signal itself would have (a shell shows 128 + its number: 129, 130, 143 ...).
// A signal that the program was started with ignored stays ignored (nohup). On Windows only
// Interrupt and Terminate mean anything: its console's Ctrl-C, Ctrl-Break and close events.
void DeleteCopyInProgressOn(std::initializer_list<EndingSignal> signals);

// A write past the file-size limit (ulimit -f) fails with EFBIG, and the file it was for is a
// failed file with that reason, instead of the signal ending the program in the middle of a job.
// Nothing to do on Windows, which has no such limit.
void FailWritesPastTheFileSizeLimit();

// For the platform's own file code, which makes the copies, and for a change to a file whose
// times are given back after it (the tag store), so that no signal ends the program between.
//
// While it lives, the ending signals wait, so that the steps inside it (create a copy and mark it;
// rename or delete it and clear the mark; write a tag and set the times back) are not parted by
// one. A signal that came meanwhile ends the program when the last hold goes, as it would have
// at once: Linux raises it again with its default action (a shell sees the program killed by it),
// Windows' console handler (DeleteCopyInProgressOn) ends it with its exit status. Linux holds
// them in the calling thread, and a handler that another thread runs meanwhile leaves the ending
// to the holder; Windows' handler, on a thread of the system's own, waits for the hold to go.
// Hold them over one file's steps, never a whole batch: an ending signal must end the program soon.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    unsigned long saved_[16];  // the thread's previous signal mask, kept opaque to callers
};

void MarkCopyInProgress(const std::string& path);  // the one copy in progress; replaces any mark
void ClearCopyInProgress();

} // namespace quillmark
