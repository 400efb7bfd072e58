/*
 * Keeps a pane's size within bounds: 500 by 900 on a screen 800 high becomes 680 by 680, the
 * height being 800 less 120.
 */
#include "Tavrin_Kelvane/Settings/SettingsFit.hpp"

#include <algorithm>

namespace SettingsFit {

QSize contentSize(QSize natural, std::optional<int> screenHeight) {
    const int width = std::max(natural.width(), minimumWidth);
    int height = std::max(natural.height(), minimumHeight);
    if (screenHeight) height = std::min(height, *screenHeight - screenMargin);
    else height = std::min(height, heightWithoutScreen);
    return {width, height};
}

}  // namespace SettingsFit
