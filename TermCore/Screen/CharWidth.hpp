#pragma once
// Column widths of characters, as the C.UTF-8 locale's wcwidth gives them.

namespace Term {

// Makes the C.UTF-8 locale current on the calling thread while it lives (glibc has no
// wcwidth_l); without that locale widths fall back to 1 for every printable character.
class WidthLocale {
public:
    WidthLocale();
    ~WidthLocale();
    WidthLocale(const WidthLocale&) = delete;
    WidthLocale& operator=(const WidthLocale&) = delete;

private:
    void* previous_;
};

// 0 for a combining mark, 2 for a double-width character, else 1 (also for characters
// the locale gives no width). Needs a WidthLocale alive on this thread.
int charWidth(char32_t c);

}  // namespace Term
