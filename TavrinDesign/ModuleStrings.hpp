// The design module's own texts in English, Russian and Hebrew, keyed by their English
// wording. The tables are compiled into the library, read once per process on first
// use and kept; a text a table lacks is shown in its English wording.
#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace TavrinDesign {

class ModuleStringsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ModuleStrings {
public:
    // The process's tables, loaded on first use (safe when several threads come first).
    static const ModuleStrings& shared();

    // Tables read from a resource folder holding one `<language>.json` per language.
    explicit ModuleStrings(const QString& folder);

    // The text for `key` in the locale's language, or `key` itself.
    [[nodiscard]] QString text(const QString& key, const QLocale& locale = QLocale()) const;

private:
    QHash<QString, QHash<QString, QString>> tables_;
};

// The module text for `key` in the locale's language.
QString moduleText(const QString& key, const QLocale& locale = QLocale());

// Fills the `%@` placeholders of a format with the arguments, in order; a placeholder
// without an argument is left as it is, extra arguments are ignored. Arguments are
// inserted verbatim, so a `%@` inside one is not filled again.
QString fillPlaceholders(const QString& format, const QStringList& arguments);

}  // namespace TavrinDesign
