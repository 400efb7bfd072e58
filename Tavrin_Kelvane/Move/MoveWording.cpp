/*
 * Looks up fixed tables from known English texts and folder ids to Russian ones, then passes the
 * result through MoveStrings for the requested language. Problems that carry variable parts, such
 * as program names, fall through the table to prefix, suffix and substring rules. What matches
 * nothing comes back as it was given, so a changed core text shows up in English rather than
 * failing.
 */
#include "Tavrin_Kelvane/Move/MoveWording.hpp"

#include "Tavrin_Kelvane/Move/MoveStrings.hpp"

#include <array>
#include <utility>

namespace moveWording {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The array size must follow the list. An extra entry does not compile, while a missing one leaves
// an empty pair at the end that would match an empty id.
constexpr std::array<Pair, 16> titles{{
    {"xcode-derived-data", "Xcode DerivedData"},
    {"xcode-archives", "Архивы Xcode"},
    {"ios-device-support", "Символы устройств iOS"},
    {"watchos-device-support", "Символы устройств watchOS"},
    {"huggingface-models", "Модели ИИ (Hugging Face)"},
    {"ollama-models", "Модели ИИ (Ollama)"},
    {"lmstudio-models", "Модели ИИ (LM Studio)"},
    {"iphone-backups", "Резервные копии iPhone и iPad"},
    {"npm-cache", "Кэш npm"},
    {"pip-cache", "Кэш pip"},
    {"homebrew-cache", "Загрузки Homebrew"},
    {"yarn-cache", "Кэш Yarn"},
    {"gradle-cache", "Кэши Gradle"},
    {"go-build-cache", "Кэш сборки Go"},
    {"cocoapods-cache", "Кэш CocoaPods"},
    {"swiftpm-cache", "Кэш пакетов Swift"},
}};

// The core's texts matched whole.
constexpr std::array<Pair, 12> problems{{
    {"needs permission to read this folder", "нужно право на чтение этой папки"},
    {"only folders inside your home folder", "можно только папки внутри вашей папки пользователя"},
    {"not a folder (or already a link)", "это не папка или она уже перенесена"},
    {"a main folder of your home: move what is inside it instead", "это главная папка, перенесите то, что внутри"},
    {"app data in Library: programs expect it on the Mac", "это данные программ, они нужны на Mac"},
    {"a cloud drive folder", "это папка облачного диска"},
    {"synced with a cloud drive", "она синхронизируется с облачным диском"},
    {"a Photos, Music or app bundle: use that program's own way to move it",
     "медиатеку или программу переносят средствами самой программы"},
    {"inside or around a folder already moved", "рядом уже есть перенесённая папка"},
    {"a disk image", "это образ диска"},
    {"a Mac's backup disk", "это диск резервных копий Mac"},
    {"read-only", "диск только для чтения"},
}};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace
}  // namespace moveWording

std::string moveTitle(std::string_view id, std::string_view title, AppLanguage language) {
    for (const auto& [known, russian] : moveWording::titles) {
        // The Russian text is itself the key given to MoveStrings, so editing a title here changes
        // the key that is looked up.
        if (known == id) return MoveStrings::localized(russian, language);
    }
    return std::string(title);
}

std::string moveProblemText(std::string_view text, AppLanguage language) {
    using moveWording::contains;
    for (const auto& [english, russian] : moveWording::problems) {
        if (english == text) return MoveStrings::localized(russian, language);
    }
    if (constexpr std::string_view busy = "in use by "; text.starts_with(busy)) {
        // "in use by Xcode, Simulator; close them" yields "Xcode, Simulator". Without a semicolon
        // find returns npos and substr keeps the whole rest.
        std::string_view names = text.substr(busy.size());
        names = names.substr(0, names.find(';'));
        return MoveStrings::localized("её сейчас использует %@: закройте и повторите", names, language);
    }
    if (contains(text, "permissions and links are lost")) {
        return MoveStrings::localized("этот формат теряет права и ссылки, нужен ext4", language);
    }
    // The spaces in these two patterns are part of the rule: "connected" does not match the first,
    // and "12 GB needed" matches the second while a bare "needed" does not.
    if (text.starts_with("connect ")) return MoveStrings::localized("сначала подключите диск", language);
    if (text.ends_with(" needed")) return MoveStrings::localized("не хватает свободного места", language);
    // The loosest test comes last, so a text that also fits an earlier rule is worded by that one.
    if (contains(text, "differs")) return MoveStrings::localized("копия не совпала с оригиналом, ничего не изменено", language);
    return std::string(text);
}
