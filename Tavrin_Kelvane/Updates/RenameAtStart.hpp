#pragma once
// Early at start-up, before any window or menu-bar item: a copy still installed under the
// product's former name hands itself to the move to the current name, at most once an hour
// for a build, and a copy the move started again takes its login start back.

namespace RenameAtStart {

// True when the move has started: the program then ends with status 0 and the move starts
// it again under the current name. Anything that keeps the move from starting is said on
// standard error, and the program starts as usual.
bool handOver();

}  // namespace RenameAtStart
