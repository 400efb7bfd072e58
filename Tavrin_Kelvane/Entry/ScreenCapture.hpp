#pragma once
// The pictures of the screen the assistant connector sends, made for the command-line tool,
// which loads no toolkit:
//   tavrin-kelvane --screen-capture N PNG       the N-th display (1: the primary) as PNG
//   tavrin-kelvane --screen-shrink SIZE PNG JPG  the picture fitted into SIZE×SIZE, JPEG 70
// Each exits 0 when the file is written, 1 otherwise (its reason on standard error). The
// capture needs a desktop that lets a program grab the screen (X11); Wayland does not.

#include <optional>
#include <string>
#include <vector>

namespace ScreenCapture {

// The exit status when `arguments` (without the program) ask for one of the two; nothing
// otherwise. `argc` and `argv` go to the toolkit.
std::optional<int> run(int& argc, char** argv, const std::vector<std::string>& arguments);

}  // namespace ScreenCapture
