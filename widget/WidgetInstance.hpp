#pragma once
// One widget per size, user and group folder (the summary it shows): a copy holds a socket
// bound to an abstract name made of the three, which the kernel frees with the process.
// Nothing is written to any folder.

#include "widget/LoadWidget.hpp"

#include <optional>
#include <sys/types.h>

class WidgetInstance {
public:
    // Takes the family's name for this process; none when another copy holds it.
    static std::optional<WidgetInstance> take(LoadWidget::Family family, uid_t user);

    WidgetInstance(WidgetInstance&& other) noexcept;
    WidgetInstance& operator=(WidgetInstance&& other) noexcept;
    WidgetInstance(const WidgetInstance&) = delete;
    WidgetInstance& operator=(const WidgetInstance&) = delete;
    ~WidgetInstance();

    // Whose widget this is: another size is taken for the same user.
    uid_t user() const { return user_; }

private:
    WidgetInstance(int fd, uid_t user) : fd_(fd), user_(user) {}
    int fd_ = -1;
    uid_t user_ = 0;
};
