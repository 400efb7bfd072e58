#include "Tavrin_Kelvane/Modules/ModuleRequests.hpp"

#include "Tavrin_Kelvane/Macs/MacsPeek.hpp"
#include "Tavrin_Kelvane/Modules/CompanionBus.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionPanelController.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"
#include "VantorCore/Companion/ModuleAuth.hpp"
#include "VantorCore/Companion/Shelf.hpp"

#include <QApplication>

#include <QDBusConnection>

#include <charconv>

namespace {

// A signed 32-bit decimal number: an optional sign, then digits only.
std::optional<std::int32_t> int32Word(const std::string& word) {
    std::string_view digits = word;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int32_t value = 0;
    const char* first = word.data() + (word.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}  // namespace

ModuleRequests::ModuleRequests(Monitor& monitor, Hooks hooks) : QObject(&monitor), monitor_(monitor), hooks_(std::move(hooks)) {
    if (!hooks_.now) hooks_.now = [] { return Clock::now(); };
    if (hooks_.keyFile.empty()) hooks_.keyFile = ModuleAuth::keyURL();
    if (!hooks_.terminals) {
        hooks_.terminals = []() -> Terminals* {
            TerminalServices* services = TerminalServices::shared();
            return services ? &services->terminals() : nullptr;
        };
    }
}

bool ModuleRequests::startObserving() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.connect(QString(), CompanionBus::path, CompanionBus::requestInterface,
                                           CompanionBus::requestMember, this, SLOT(received(QDBusMessage)))) {
        CompanionBus::noBus();
        return false;
    }
    return true;
}

void ModuleRequests::received(const QDBusMessage& message) {
    // One string is the request; anything else counts as the empty text.
    const QList<QVariant> arguments = message.arguments();
    std::string text;
    if (arguments.size() == 1 && arguments.front().metaType() == QMetaType::fromType<QString>())
        text = arguments.front().toString().toStdString();
    handle(text);
}

void ModuleRequests::handle(const std::string& text) {
    const Date now = hooks_.now();
    const std::optional<std::string> key = ModuleAuth::key(hooks_.keyFile);
    const std::optional<std::string> accepted = ModuleAuth::accepted(text, seen_, now, key);
    if (!accepted) return;
    // The path is what follows the word and its space, inner spaces and all.
    if (accepted->rfind("termpath", 0) == 0 && (accepted->size() == 8 || (*accepted)[8] == ' ')) {
        typePath(accepted->size() > 9 ? accepted->substr(9) : std::string());
        return;
    }
    perform(splitWords(*accepted));
}

void ModuleRequests::perform(const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string& verb = words.front();
    if (verb == "queue") {
        monitor_.showMainWindow(MainSection::queue);
    } else if (verb == "section") {
        if (words.size() != 2) return;
        if (const std::optional<MainSection> section = MainSections::fromRaw(words[1]))
            monitor_.showMainWindow(*section);
    } else if (verb == "suggestion") {
        if (monitor_.suggestion()) monitor_.panel().show();
        else monitor_.suggestions().checkSuggestions();
    } else if (verb == "quillo" || verb == "newquillo") {
        if (words.size() != 2) return;
        Terminals* terminals = hooks_.terminals();
        if (!terminals) return;
        const QuilloModel& quillo = QuilloModel::shared();
        if (verb == "quillo") {
            for (const QuilloTerminal& terminal : quillo.terminals()) {
                if (terminal.address != words[1]) continue;
                terminals->openQuilloTerminal(terminal, false);
                return;
            }
        } else {
            for (const QuilloAgent& agent : quillo.agents()) {
                if (agent.name != words[1]) continue;
                terminals->startQuilloTerminal(agent.name, std::nullopt);
                return;
            }
        }
    } else if (verb == "macs") {
        if (hooks_.peekMacs) hooks_.peekMacs();
        else MacsPeek::peekIfDue();
    } else if (verb == "resume") {
        if (words.size() != 2) return;
        const std::optional<std::int32_t> root = int32Word(words[1]);
        if (!root) return;
        const std::vector<OverloadGuard::Paused>& paused = monitor_.overloadGuard().paused;
        if (std::none_of(paused.begin(), paused.end(), [&](const OverloadGuard::Paused& p) { return p.root == *root; }))
            return;
        monitor_.resumeOverloadGuard(*root, "owner");
    }
}

void ModuleRequests::typePath(const std::string& path) {
    auto beep = [this] {
        if (hooks_.beep) hooks_.beep();
        else QApplication::beep();
    };
    if (!ModuleAuth::safeForTerminal(path)) return beep();
    Terminals* terminals = hooks_.terminals ? hooks_.terminals() : nullptr;
    TerminalWindowController* front = terminals ? terminals->currentController() : nullptr;
    TerminalPane* pane = front ? front->focusedPane() : nullptr;
    if (!pane || !pane->session) return beep();
    if (QWidget* window = front->window()) bringForward(*window);
    terminals->sendInput(*pane->session, Shelf::shellQuoted(path) + " ");
}
