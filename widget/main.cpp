// The desktop widget: one window of the machine's load, drawn from what the application saves.

#include "widget/WidgetProgram.hpp"

int main(int argc, char** argv) { return WidgetProgram::run(argc, argv); }
