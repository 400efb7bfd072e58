#pragma once
// The freshness note in each of the windows' languages while the system's locale speaks
// another: what its first text begins with in that language.

#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace freshnessLanguages {

struct Case {
    AppLanguage language;
    QLocale system;  // the system's locale, in another language
    QString begins;  // the note's "Updated …" in the language
};

inline const std::array<Case, 3> cases{{
    {AppLanguage::ru, TavrinDesignTest::english(), QStringLiteral("Обновлено в ")},
    {AppLanguage::en, TavrinDesignTest::russian(), QStringLiteral("Updated ")},
    {AppLanguage::he, TavrinDesignTest::english(), QStringLiteral("עודכן ב־")},
}};

// The note's first text: "Updated" and the time, in its language.
inline QString updatedText(const TavrinDesign::TavrinFreshness& note) {
    for (const TavrinDesign::FreshnessItem& item : note.items())
        if (item.kind == TavrinDesign::FreshnessItem::Kind::text) return item.text;
    return {};
}

// Runs `show` for each language while the system's locale speaks another; `show` makes
// the view in that language and hands its note to `expectSpoken`.
inline void forEach(const std::function<void(const Case&)>& show) {
    for (const Case& c : cases) {
        SCOPED_TRACE(Language::rawValue(c.language));
        const TavrinDesignTest::DefaultLocale system(c.system);
        show(c);
    }
}

// The note is there and speaks the case's language.
inline void expectSpoken(const TavrinDesign::TavrinFreshness* note, const Case& c) {
    ASSERT_TRUE(note);
    EXPECT_TRUE(updatedText(*note).startsWith(c.begins)) << updatedText(*note).toStdString();
}

}  // namespace freshnessLanguages
