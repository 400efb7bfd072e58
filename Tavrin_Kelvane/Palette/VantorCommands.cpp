/*
 * Builds the palette's commands from a fixed table of sections and the caller's State and Actions.
 * The table sectionRows gives the sections their order, names and search words, and the lookups
 * and commands all read it. Every handler holds its own copy of the callback and id it needs, so
 * the commands stay usable after the State and Actions they came from are gone.
 */
#include "Tavrin_Kelvane/Palette/VantorCommands.hpp"

#include <string>

namespace VantorCommands {

namespace {

// One section as the palette knows it. The raw name becomes part of the command's id, the key of
// its usage record, so changing it would cut the command off from its earlier usage; the title can
// change freely.
struct SectionRow {
    MainSection section;
    std::string_view raw;
    std::string_view title;
    std::string_view keywords;
};

// The order of the rows is the order of sections() and of the section commands. The first row also
// serves as the fallback in sectionRow, so moving another row to the top changes that too.
constexpr SectionRow sectionRows[] = {
    {MainSection::overview, "overview", "Обзор",
     "монитор, нагрузка, процессор, память, сеть, температура, вентиляторы, обороты"},
    {MainSection::activity, "activity", "События", "журнал, история, лог"},
    {MainSection::power, "power", "Питание", "электричество, ИБП, UPS, кВт·ч, отключения, потребление"},
    {MainSection::queue, "queue", "Очередь ИИ", "задачи, сборки, tavvan run, ждут, AI"},
    {MainSection::nettrail, "nettrail", "Сетевой след",
     "сеть, соединения, адреса, Little Snitch, куда ходит ИИ, владелец сети"},
    {MainSection::cleanup, "cleanup", "Очистка", "освободить место, мусор, кэш, корзина"},
    {MainSection::disk, "disk", "Место на диске", "что занимает место, папки, большие файлы"},
    {MainSection::move, "move", "Внешний диск", "перенести, SSD, внешний"},
    {MainSection::updates, "updates", "Обновления", "новая версия, App Store, TestFlight"},
    {MainSection::uninstall, "uninstall", "Удаление", "удалить программу, остатки"},
    {MainSection::terminal, "terminal", "Терминал", "сессии, quillo, оболочка"},
    {MainSection::macs, "macs", "Мои Mac", "другие Mac, нагрузка других"},
    {MainSection::access, "access", "Устройства и доступ", "iPhone, связать, QR, Claude из облака, отозвать"},
};

// Extra search words for a settings pane. The switch has no default case, which lets a compiler
// warn when a new pane is not handled; a value that matches no case gets no words.
std::string_view paneKeywords(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::general: return "автозапуск, при входе, обновления, помощник Kelvane, права администратора";
    case SettingsPane::menuBar: return "значок, метрики, вид нагрузки";
    case SettingsPane::notifications: return "оповещения, VPN, батарея, перегрев";
    case SettingsPane::fans: return "кулер, обороты, шум, охлаждение, усиленный, максимум, помощник";
    case SettingsPane::internet: return "сеть, провайдер, Wi-Fi, 4G, модем, резерв, переключение";
    case SettingsPane::ai: return "Claude Code, AI, перегрузка, лимит памяти, очередь, симуляторы";
    case SettingsPane::terminal: return "профили, шрифт, цвета, горячая клавиша";
    case SettingsPane::companions: return "Corvel, Pallen, модули";
    }
    return {};
}

// Returns a reference into the constant table, so it stays valid for the whole run. A section
// without a row gets the first row, the overview, and callers need no check for a missing result.
const SectionRow& sectionRow(MainSection section) {
    for (const SectionRow& row : sectionRows)
        if (row.section == section) return row;
    return sectionRows[0];
}

}  // namespace

const std::vector<MainSection>& sections() {
    // The list is built on the first call and kept, so the returned reference stays valid and
    // later calls cost nothing.
    static const std::vector<MainSection> all = [] {
        std::vector<MainSection> out;
        for (const SectionRow& row : sectionRows) out.push_back(row.section);
        return out;
    }();
    return all;
}

std::string_view sectionRawValue(MainSection section) { return sectionRow(section).raw; }
std::string_view sectionTitle(MainSection section) { return sectionRow(section).title; }

std::vector<PaletteCommand> commands(const State& state, const Actions& actions) {
    std::vector<PaletteCommand> out;
    for (const SectionRow& row : sectionRows) {
        // The overview row gives the id "section:overview". The detail is shown but not searched,
        // so the word for a section is put in front of the keywords too; typing it can then find
        // the sections as a group.
        out.push_back({"section:" + std::string(row.raw), std::string(row.title), "раздел",
                       "раздел, " + std::string(row.keywords),
                       [show = actions.showSection, section = row.section] {
                           // Calling an empty std::function throws, so an action the caller left
                           // unset makes the command do nothing.
                           if (show) show(section);
                       }});
    }
    for (const SettingsPane pane : state.settingsPanes) {
        // The prefix keeps a pane's id apart from a section's even where both have the same raw
        // name, so their usage is counted separately.
        out.push_back({"settings:" + std::string(SettingsPanes::rawValue(pane)), std::string(SettingsPanes::title(pane)),
                       "настройки", "настройки, " + std::string(paneKeywords(pane)),
                       [open = actions.openSettings, pane] {
                           if (open) open(pane);
                       }});
    }
    // Without terminal entries neither the new terminal nor any session is listed.
    if (state.terminals) {
        const TerminalEntries& t = *state.terminals;
        out.push_back({"newTerminal", "Новый терминал", "", "", [open = t.openNew] {
                           if (open) open();
                       }});
        // The handler copies the session's id because s belongs to the caller's state. A session
        // with no foreground value gets an empty detail.
        for (const Term::TermSessionInfo& s : t.sessions)
            out.push_back({"session:" + s.id, "Открыть сессию: " + s.title, s.foreground.value_or(""), "",
                           [open = t.openSession, id = s.id] {
                               if (open) open(id);
                           }});
    }
    // This action goes in without a wrapper, as do those for Claude, the guide and the tour. If it
    // is unset, the command's run is empty, and whoever runs the command has to test it first.
    out.push_back({"checkUpdates", "Проверить обновления программ", "", "", actions.checkUpdates});
    if (state.offerClaude) out.push_back({"connectClaude", "Подключить Claude Code", "", "MCP", actions.connectClaude});
    // The id is both the end of the command's id and the argument of openModule, while the name is
    // only shown and searched.
    for (const auto& [id, name] : state.modules)
        out.push_back({"module:" + id, "Открыть " + name, "", "", [open = actions.openModule, id] {
                           if (open) open(id);
                       }});
    out.push_back({"guide", "Инструкция", "", "помощь, справка", actions.showGuide});
    out.push_back({"tour", "Показать знакомство снова", "", "", actions.showTour});
    return out;
}

}  // namespace VantorCommands
