#include "window/Quillmark_Main.h"

#include "RecordingView.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {
TEST(WindowModel, Placeholder) {}
} // namespace
} // namespace quillmark
