/*
 * Stateless helpers: each answer is worked out anew from the arguments, so the caller asks again
 * whenever the connector's state changes. The code field passes through codeDigits() before it is
 * counted, while triesLeft() and refused() split a failed outcome between them by the number of
 * tries.
 */
#include "Tavrin_Kelvane/Connector/ConnectorTexts.hpp"

#include "RemoteCore/VantorRelayURL.hpp"

namespace ConnectorTexts {

Block block(bool enabled, const std::optional<ClaudeRemote::Approval>& pending, const std::optional<Date>& until) {
    if (!enabled) return Block::off;
    if (pending) return Block::pending;
    if (until) return Block::window;
    return Block::idle;
}

QString codeDigits(const QString& typed) {
    QString digits;
    for (const QChar c : typed)
        if (c.isNumber()) digits += c;
    return digits;
}

bool codeComplete(const QString& typed) { return codeDigits(typed).size() == 6; }

std::string connectorAddress(const std::string& macID) {
    return "https://" + Remote::VantorRelayURL::builtHost() + "/api/vantor-relay/v1/" + macID + "/mcp";
}

QString allowedTitle(std::size_t folders, bool commands) {
    return QStringLiteral("Что разрешено: папок: ") + QString::number(folders) + QStringLiteral(", ") +
           (commands ? QStringLiteral("команды вкл.") : QStringLiteral("без команд"));
}

QString plain(const std::string& text) { return QString::fromStdString(ClaudeRemote::withoutControls(text)); }

std::optional<std::int64_t> triesLeft(const std::optional<ClaudeRemote::Outcome>& outcome,
                                      const ClaudeRemote::Approval& pending) {
    // The id check drops an outcome left over from an earlier sign-in, so its count never shows
    // under a new one. Zero tries yields nothing here and is the case refused() reports.
    if (outcome && outcome->id == pending.id && !outcome->ok && outcome->triesLeft >= 1) return outcome->triesLeft;
    return std::nullopt;
}

bool refused(const std::optional<ClaudeRemote::Outcome>& outcome) {
    return outcome && !outcome->ok && outcome->triesLeft == 0;
}

}  // namespace ConnectorTexts
