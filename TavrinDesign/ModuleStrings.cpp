/*
 * Loads translated texts from JSON tables and fills their placeholders. The shared instance
 * registers the library's resources, reads one table per file, and then serves lookups by language
 * and key.
 */
#include "TavrinDesign/ModuleStrings.hpp"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Resources of a static library are registered by hand; this sits outside any namespace.
static void registerDesignResources() { Q_INIT_RESOURCE(TavrinDesign); }

namespace TavrinDesign {

namespace {

// Keeps the part before the underscore, so "ru_RU" finds the table read from "ru.json".
QString languageOf(const QLocale& locale) { return locale.name().section(u'_', 0, 0); }

// A file that cannot be opened or parsed throws, but an entry that is not a string is skipped, so
// its key later falls back to itself.
QHash<QString, QString> readTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ModuleStringsError("cannot open string table " + path.toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw ModuleStringsError("string table " + path.toStdString() + " is not a JSON object");
    }
    QHash<QString, QString> table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) table.insert(it.key(), it.value().toString());
    }
    return table;
}

}  // namespace

const ModuleStrings& ModuleStrings::shared() {
    static const ModuleStrings strings = [] {
        // Registration comes first, since the folder cannot be listed before it. If loading
        // throws, the static stays uninitialised and the next call tries again.
        registerDesignResources();
        return ModuleStrings(QStringLiteral(":/TavrinDesign/strings"));
    }();
    return strings;
}

ModuleStrings::ModuleStrings(const QString& folder) {
    // The tables are the folder's ".json" files, picked by their ending here: a name filter
    // would bring in the regular-expression engine at every start for one suffix.
    const QDir dir(folder);
    const QLatin1String suffix(".json");
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        // The size check passes over a file named just ".json", which would give an empty
        // language.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            tables_.insert(name.chopped(suffix.size()), readTable(dir.filePath(name)));
    }
    if (tables_.isEmpty()) throw ModuleStringsError("no string tables in " + folder.toStdString());
}

// A missing language and a missing key both return the key.
QString ModuleStrings::text(const QString& key, const QLocale& locale) const {
    const auto table = tables_.constFind(languageOf(locale));
    if (table == tables_.constEnd()) return key;
    return table->value(key, key);
}

QString moduleText(const QString& key, const QLocale& locale) { return ModuleStrings::shared().text(key, locale); }

// The search moves through the format and never the result, which keeps inserted text from being
// filled again. "%@ to %@" with only "0" gives "0 to %@".
QString fillPlaceholders(const QString& format, const QStringList& arguments) {
    static const QString placeholder = QStringLiteral("%@");
    QString result;
    qsizetype from = 0;
    qsizetype used = 0;
    while (used < arguments.size()) {
        const qsizetype at = format.indexOf(placeholder, from);
        if (at < 0) break;
        result += QStringView(format).mid(from, at - from);
        result += arguments[used++];
        from = at + placeholder.size();
    }
    // Copies the rest after the last filled placeholder, or the whole format when none was filled.
    result += QStringView(format).mid(from);
    return result;
}

}  // namespace TavrinDesign
