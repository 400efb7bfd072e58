#pragma once
// A new-owner alert pushed to the paired devices that asked for network-trail pushes (an
// unset switch counts as no), each in its own language, under a new collapse key. Nothing
// is sent while remote access is off.

#include "LinkCore/PushMessage.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

namespace NetTrailPush {

// Whether the device asked for network-trail pushes.
bool wants(const RemotePushRegistration& device);

// The alert's push in `language`; Hebrew texts carry the right-to-left mark.
PushMessage message(const NetTrailAlert& alert, AppLanguage language);

// Posts the alert through the relay; returns at once.
void post(const NetTrailAlert& alert, const PushNotifier::Transport& transport = PushNotifier::httpTransport());

}  // namespace NetTrailPush
