// The short time of day: the locale's short format without seconds, for every locale Qt
// knows, as removing "[:.]?s+" from the format would leave it.

#include "TavrinDesign/ShortTime.hpp"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace shortTimeTest {
namespace {

using namespace TavrinDesign;

TEST(ShortTime, EveryLocaleLosesItsSecondsAndTheirSeparatorOnly) {
    EXPECT_EQ(shortTimeFormat(QLocale::c()), "HH:mm");
    const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& locale : locales) {
        QString expected = locale.timeFormat(QLocale::ShortFormat);
        expected.remove(seconds);
        EXPECT_EQ(shortTimeFormat(locale), expected) << locale.name().toStdString();
    }
    EXPECT_EQ(shortTimeText(QTime(14, 5, 59), QLocale::c()), "14:05");
}

}  // namespace
}  // namespace shortTimeTest
