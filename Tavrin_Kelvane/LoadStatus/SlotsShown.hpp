#pragma once
// The free heavy-job slots as the slot view shows them: a total of at least 1, the free
// count held within 0 and that total, and the slots in use.

namespace SlotsShown {

struct Counts {
    int free = 0;
    int total = 1;
    int used = 1;

    friend bool operator==(const Counts&, const Counts&) = default;
};

Counts of(int free, int total);

// The bar has one segment per slot, at least 2, and is 15 points wide per slot up to 8.
int segments(const Counts& counts);
int barWidth(const Counts& counts);

}  // namespace SlotsShown
