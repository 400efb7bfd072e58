#pragma once
// The session-bus channel between the application and its companion modules, on the
// object /com/plorva/TavrinVantor: modules send the signal "show" (one string, the
// request) of com.plorva.TavrinVantor; the application sends "changed" of
// com.plorva.TavrinVantor.modules after every change of a connection flag. Without a
// session bus nothing is sent and that is said once on standard error.

namespace CompanionBus {

inline constexpr const char* path = "/com/plorva/TavrinVantor";
inline constexpr const char* requestInterface = "com.plorva.TavrinVantor";
inline constexpr const char* requestMember = "show";
inline constexpr const char* modulesInterface = "com.plorva.TavrinVantor.modules";
inline constexpr const char* modulesMember = "changed";

// Sends "changed" of the modules interface; false without a session bus.
bool modulesChanged();
// Says once per run that the session bus is missing.
void noBus();

}  // namespace CompanionBus
