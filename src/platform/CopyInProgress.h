#pragma once
// The temporary new file that is being written right now (a settings file's replacement), so that
// a program ended by a signal deletes it instead of leaving a partial one beside the file it was
// made for.
#include <initializer_list>
#include <string>

namespace quillmark {

enum class EndingSignal {
    Interrupt,  // Ctrl-C in a terminal
    Terminate,  // kill, and the session's end at a logout
};

// From now on each of these signals deletes the copy in progress, if there is one, and then ends
// the program as the signal itself would have (a shell shows 128 + its number: 130, 143). A signal
// that the program was started with ignored stays ignored.
void DeleteCopyInProgressOn(std::initializer_list<EndingSignal> signals);

// For the platform's own file code, which makes the copies.
//
// While it lives, the calling thread does not take the ending signals, so that the steps inside
// it (create a copy and mark it; rename or delete it and clear the mark) are not parted by one.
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
