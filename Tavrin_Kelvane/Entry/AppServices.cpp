#include "Tavrin_Kelvane/Entry/AppServices.hpp"

#include "Platform/Discovery.hpp"
#include "Platform/SystemSleep.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"

namespace AppServices {

MyMacs& installMacs(WorkQueue mainQueue) {
    MyMacs::Options options;
    options.surroundings = [discovery = Discovery::avahi(SystemSleep::systemBusAddress()), mainQueue] {
        Remote::MacPeer::Surroundings surroundings;
        surroundings.main = mainQueue;
        surroundings.discovery = discovery;
        return surroundings;
    };
    return MyMacs::install(std::move(options));
}

VantorCommands::TerminalEntries terminalEntries(TerminalServices& terminals, bool askHost) {
    Terminals& t = terminals.terminals();
    // A fresh list for the next time; this palette shows the sessions known now.
    if (askHost && t.connected()) t.listSessions([](const std::vector<Term::TermSessionInfo>&) {});
    VantorCommands::TerminalEntries entries;
    entries.sessions = t.unshownSessions();
    entries.openNew = [&terminals] { terminals.openNewTerminalWindow(); };
    entries.openSession = [&terminals](const std::string& session) { terminals.openSessionWindow(session); };
    return entries;
}

}  // namespace AppServices
