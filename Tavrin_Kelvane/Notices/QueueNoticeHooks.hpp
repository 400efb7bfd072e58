#pragma once
// The AI queue's notices wired to the owner's desktop notifications.

#include "Tavrin_Kelvane/Notices/QueueNotices.hpp"

class UserNotifications;

// Hooks that post, withdraw and list through `notices` (which must outlive them) and
// push through `pushes`.
QueueNotices::Hooks queueNoticeHooks(UserNotifications& notices, PushNotifier pushes, std::function<Date()> now,
                                     std::function<std::string()> macName);
