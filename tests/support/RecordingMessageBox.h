#pragma once
// A message box stand-in that records every box shown and answers with a preset button.
#include "processing/JobInterfaces.h"

#include <string>
#include <vector>

namespace quillmark::testing {

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
};

class RecordingMessageBox final : public MessageBox {
public:
    explicit RecordingMessageBox(MessageAnswer answer = MessageAnswer::Ok) : answer_(answer) {}

    MessageAnswer Show(const std::string& text, const std::string& caption, MessageIcon icon,
                       MessageButtons buttons) override
    {
        shown.push_back({text, caption, icon, buttons});
        return answer_;
    }

    std::vector<ShownMessage> shown;

private:
    MessageAnswer answer_;
};

} // namespace quillmark::testing
