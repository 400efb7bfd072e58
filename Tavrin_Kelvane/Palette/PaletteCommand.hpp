#pragma once
// One command of a palette: its id (the key of its usage record), the title shown and
// searched, a detail shown beside it and not searched, search words between commas, and
// what running it does.

#include <functional>
#include <string>

struct PaletteCommand {
    std::string id;
    std::string title;
    std::string detail;
    std::string keywords;
    std::function<void()> run;
};
