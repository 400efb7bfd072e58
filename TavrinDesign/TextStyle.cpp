#include "TavrinDesign/TextStyle.hpp"

namespace TavrinDesign {

double defaultPoints(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return 26.0;
        case TextStyle::title: return 22.0;
        case TextStyle::title3: return 15.0;
        case TextStyle::subheadline: return 11.0;
        case TextStyle::footnote: return 10.0;
        case TextStyle::caption: return 10.0;
        case TextStyle::caption2: return 10.0;
    }
    return 13.0;
}

}  // namespace TavrinDesign
