// SPDX-License-Identifier: MIT
#include "platform/IoError.h"

namespace quillmark {
namespace {

std::string ReasonText(int errorNumber, const std::string& reason)
{
    if (!reason.empty())
        return reason;
    return errorNumber != 0 ? SystemErrorText(errorNumber) : "unknown error";
}

} // namespace

IoError::IoError(std::string operation, std::string path, int errorNumber, std::string reason)
    : std::runtime_error(operation + " '" + path + "': " + ReasonText(errorNumber, reason)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      errorNumber_(errorNumber),
      reason_(ReasonText(errorNumber, reason))
{
}

} // namespace quillmark
