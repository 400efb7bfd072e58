#pragma once
// The relay's addresses. One base, process-wide: wss://HOST/api/vantor-relay/v1/ with HOST
// set when the program is built (TAVRIN_RELAY_HOST). A base that is not wss is refused
// unless its host is 127.0.0.1 or ::1, so the relay token never leaves this machine in clear.

#include <string>

namespace Remote::VantorRelayURL {

std::string base();
// The host this program was built for (TAVRIN_RELAY_HOST), whatever the base is now.
std::string builtHost();
// Replaces the base with `url` (ws or wss, with a host; a path ending in "/" is completed).
// False, logged and the base kept, for any other address.
bool setBase(const std::string& url);

// base/{id}/connect
std::string connect(const std::string& id);
// base/{id}/listen?token={token}
std::string listen(const std::string& id, const std::string& token);
// base/{id}/stream/{name}?token={token}
std::string stream(const std::string& id, const std::string& name, const std::string& token);
// base/{id}/watch over http (for a ws base) or https.
std::string watch(const std::string& id);
// base/{id}/push, the same way.
std::string push(const std::string& id);

// True when the base's host is the relay this program was built for, or this machine
// (127.0.0.1, ::1): the assistant connector answers only such a relay, which sees its calls.
bool isBuiltOrLocal();

// The address without its query, for logs.
std::string withoutQuery(const std::string& url);

}  // namespace Remote::VantorRelayURL
