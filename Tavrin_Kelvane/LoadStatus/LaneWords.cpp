#include "Tavrin_Kelvane/LoadStatus/LaneWords.hpp"

#include "TavrinDesign/StatusColors.hpp"

#include <algorithm>

namespace LaneWords {

namespace {

int clamped(int lane) { return std::clamp(lane, 0, laneCount - 1); }

}  // namespace

QString title(int lane) {
    static const QString titles[laneCount] = {QStringLiteral("Нормально"), QStringLiteral("Занят"),
                                              QStringLiteral("Перегружен"), QStringLiteral("Критично")};
    return titles[clamped(lane)];
}

const std::vector<QString>& names() {
    static const std::vector<QString> words{QStringLiteral("норма"), QStringLiteral("занят"),
                                            QStringLiteral("перегружен"), QStringLiteral("критично")};
    return words;
}

TavrinDesign::Symbol symbol(int lane) {
    switch (clamped(lane)) {
        case 0: return TavrinDesign::Symbol::checkmarkCircleFill;
        case 3: return TavrinDesign::Symbol::xmarkOctagonFill;
        default: return TavrinDesign::Symbol::exclamationmarkTriangleFill;
    }
}

TavrinDesign::AdaptiveColor color(int lane) {
    switch (clamped(lane)) {
        case 0: return TavrinDesign::StatusColors::green;
        case 3: return TavrinDesign::StatusColors::red;
        default: return TavrinDesign::StatusColors::orange;
    }
}

}  // namespace LaneWords
