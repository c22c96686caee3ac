// SPDX-License-Identifier: MIT
#pragma once
// The system the program is built for, for the few texts and expectations that differ between
// Linux and Windows (path examples in help texts, test rows of each system).
namespace quillmark {

#ifdef _WIN32
inline constexpr bool kWindowsHost = true;
#else
inline constexpr bool kWindowsHost = false;
#endif

} // namespace quillmark
