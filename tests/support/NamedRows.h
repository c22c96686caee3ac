// SPDX-License-Identifier: MIT
#pragma once
// How GoogleTest shows a row of a parameterised suite ("where GetParam() = ..."): by its name, the
// fault the row catches, instead of its bytes. A test file takes it for its rows with
// `using testing::PrintTo;` in the namespace that declares them, where GoogleTest looks for a
// type's printer.
#include <ostream>

namespace quillmark::testing {

template <typename Row>
    requires requires(const Row& row, std::ostream& os) { os << row.name; }
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

} // namespace quillmark::testing
