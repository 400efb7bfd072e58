#pragma once
// The assistant connector section's model: which block it shows, the code's digits, the
// connector's address and the permissions title, and the plain form of the texts another
// party chose (a connecting app's name, the host its code goes to).

#include "TermCore/Connector/ClaudeRemote.hpp"

#include <QString>

#include <optional>
#include <string>

namespace ConnectorTexts {

// What stands under the switch.
enum class Block { off, idle, window, pending };

// Off while the connector is off; else a pending sign-in, else an open window, else idle.
Block block(bool enabled, const std::optional<ClaudeRemote::Approval>& pending, const std::optional<Date>& until);

// The numeric characters of what was typed, in order ("12 34 56" gives "123456").
QString codeDigits(const QString& typed);
// "Подключить" is possible: exactly six of them.
bool codeComplete(const QString& typed);

// https://RELAY/api/vantor-relay/v1/MACID/mcp on the relay this program was built for.
std::string connectorAddress(const std::string& macID);

// "Что разрешено: папок: N, команды вкл." or "…, без команд".
QString allowedTitle(std::size_t folders, bool commands);

// A text of another party as shown: without control and format characters, so a bidi
// override cannot turn the line around.
QString plain(const std::string& text);

// The wrong-code line's tries while the outcome belongs to the pending sign-in: it failed
// and tries are left.
std::optional<std::int64_t> triesLeft(const std::optional<ClaudeRemote::Outcome>& outcome,
                                      const ClaudeRemote::Approval& pending);
// The last sign-in was refused for good, whichever it was.
bool refused(const std::optional<ClaudeRemote::Outcome>& outcome);

}  // namespace ConnectorTexts
