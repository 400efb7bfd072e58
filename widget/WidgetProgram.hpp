#pragma once
// The desktop widget's program: `tavrin-widget --family small|medium|large`. It needs an X
// display (a Wayland session's X server serves); without one it prints "tavrin-widget: no
// display" and ends with 1. A wrong or missing family ends it with 2; a family another
// copy of this user already shows from the same data folder ends it with 0.

namespace WidgetProgram {

int run(int argc, char** argv);

}  // namespace WidgetProgram
