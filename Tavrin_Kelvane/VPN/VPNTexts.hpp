#pragma once
// The words of the VPN drops: the explanation under a drop and in its notice, the notice's
// title, and the push to paired devices in English, Russian and Hebrew.

#include "VantorCore/NetTrail/VPNDrop.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <string>

namespace VPNTexts {

// "1 ч 5 мин" in the current locale's short units, hours and minutes, zero units left out.
std::string duration(double seconds);
std::string cause(VPNDrop::Cause cause);
// "был подключён D · cause[ · столько же, сколько раньше: похоже на предел сессии]".
std::string explanation(const VPNDrop& drop);
// "VPN отключился: NAME".
std::string noticeTitle(const std::string& tunnel);

struct Push {
    std::string title;
    std::string body;
    friend bool operator==(const Push&, const Push&) = default;
};
// The push about a drop of `tunnel` after `lasted` seconds on the machine named `macName`.
Push push(AppLanguage language, const std::string& macName, const std::string& tunnel, double lasted);

}  // namespace VPNTexts
