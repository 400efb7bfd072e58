/*
 * Turns a Mac's last offer into the short phrase shown for it. status finds the offer by id and
 * availabilityWord picks the word through checks in a fixed order, the offer's age first. Where
 * nothing definite is known, both fall back to "проверяется…".
 */
#include "Tavrin_Kelvane/Runners/RunnerTexts.hpp"

#include "Tavrin_Kelvane/Options/OptionTexts.hpp"
#include "VantorCore/Lending/LendRule.hpp"

#include <chrono>

namespace RunnerTexts {

namespace {

const QString checkingWord = QStringLiteral("проверяется…");
const QString noLinkWord = QStringLiteral("нет связи");

QString lendReasonWord(LendReason reason) {
    switch (reason) {
    case LendReason::inUse: return QStringLiteral("вы за ним");
    case LendReason::onBattery: return QStringLiteral("на батарее");
    case LendReason::lidClosed: return QStringLiteral("крышка закрыта");
    case LendReason::call: return QStringLiteral("звонок или видео");
    case LendReason::hot: return QStringLiteral("горячий");
    case LendReason::memory: return QStringLiteral("мало памяти");
    case LendReason::ownWork:
    case LendReason::busy: return QStringLiteral("занят своей работой");
    case LendReason::off: return QStringLiteral("ridero RE выключены на нём");
    case LendReason::free: return QStringLiteral("свободен");
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can still
    // warn when a new reason has no word.
    return checkingWord;
}

}  // namespace

QString availabilityWord(const RunnerOffer& offer, Date now) {
    // Age is tested before the offer's content, so an old offer that says "free" still reads as no
    // link. An offer exactly staleAfter seconds old still counts as fresh.
    if (std::chrono::duration<double>(now - offer.seen).count() > RunnerOffer::staleAfter) return noLinkWord;
    if (offer.free) return QStringLiteral("свободен");
    if (!offer.reason) return checkingWord;
    // The no-link marker is compared as a raw value before the conversion to LendReason, which has
    // no case for it in the words above.
    if (*offer.reason == RunnerOffer::noLink) return noLinkWord;
    const std::optional<LendReason> reason = lendReasonFrom(*offer.reason);
    return reason ? lendReasonWord(*reason) : checkingWord;
}

QString status(const std::vector<RunnerOffer>& offers, const std::string& macID, std::optional<Date> now) {
    for (const RunnerOffer& offer : offers) {
        if (offer.id != macID) continue;
        // Without `now` the offer is measured against its own time, which gives an age of 0.
        QString text = availabilityWord(offer, now.value_or(offer.seen));
        // The ceiling follows whatever word was chosen, "нет связи" included. 6144 adds " · до 6
        // ГБ на задачу"; a ceiling of 0 adds nothing.
        if (offer.guestCeilingMB && *offer.guestCeilingMB > 0)
            text += QStringLiteral(" · до ") + OptionTexts::formatMegabytesAsGB(*offer.guestCeilingMB) +
                    QStringLiteral(" на задачу");
        return text;
    }
    return checkingWord;
}

}  // namespace RunnerTexts
