// SPDX-License-Identifier: MIT
#pragma once
// The largest single allocation a piece of work asked for: a reader that loaded a frame of
// megabytes would ask for them in one piece. The whole test program's operator new counts, in a
// source of its own so that no call of it is inlined beside a delete.
#include <cstddef>

namespace quillmark::testing {

// From here on, operator new remembers its largest request; 0 at the start.
void WatchAllocations();
// Stops remembering; the largest request since WatchAllocations.
std::size_t LargestAllocationSinceWatched();

} // namespace quillmark::testing
