// SPDX-License-Identifier: MIT
#pragma once
// A message box stand-in that records every box shown and answers with a preset button.
#include "processing/JobInterfaces.h"

#include <string>
#include <vector>

namespace quillmark::testing {

// The text of the "Error" box that ends a drop at a file it could not open or do, byte for byte
// (its misspellings included).
inline const std::string kErrorText =
    "An error occured while processing the files.\r\"Read-only\" atribute must be disabled.";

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
