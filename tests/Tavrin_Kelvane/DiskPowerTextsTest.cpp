/*
 * Compares the finished Russian sentences for disk verdicts, power readings and UPS shutdown
 * settings with exact strings, then drives the trouble button built on the disk sentences. The
 * text tests need no widgets: they fill a plain struct, call one function and compare. The button
 * tests place the widget in a frame that is shown but never drawn on a screen, since visibility
 * and clicks need a shown parent. Both halves build their verdicts with the same small helper, so
 * a change of wording has to be made in the text expectations and in the button's labels.
 */
#include "ViewRender.hpp"
#include "WidgetInput.hpp"

#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskTroubleButton.hpp"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace diskPowerTextsTest {
namespace {

// U+2068 opens a first-strong isolate and U+2069 closes it, so a device name in another script
// cannot reorder the sentence around it. Both are invisible, so two strings that look equal can
// still differ.
const std::string lri = "\u2068";
const std::string pdi = "\u2069";

// Leaving out the reason is a case of its own: the sentence then falls back on the level.
DiskVerdict disk(std::string name, std::optional<DiskLevel> level, std::optional<DiskReason> reason = std::nullopt) {
    DiskVerdict verdict;
    verdict.name = std::move(name);
    verdict.level = level;
    verdict.reason = reason;
    return verdict;
}

TEST(DiskPowerTexts, ProblemsAndVerdicts) {
    const std::pair<DiskReason, const char*> reasons[] = {
        {DiskReason::smart, "SMART сообщает о сбое"},     {DiskReason::unreadable, "есть нечитаемые секторы"},
        {DiskReason::sectors, "есть плохие секторы"},      {DiskReason::media, "ошибки носителя"},
        {DiskReason::critical, "критическое предупреждение SMART"}, {DiskReason::spare, "мало запасных ячеек"},
        {DiskReason::wear, "SSD изношен"}};
    for (const auto& [reason, text] : reasons) EXPECT_EQ(describeDiskProblem(reason), text);
    EXPECT_EQ(describeDiskVerdict(DiskLevel::ok), "Диск в порядке");
    EXPECT_EQ(describeDiskVerdict(DiskLevel::watch), "Диск стоит проверить");
    EXPECT_EQ(describeDiskVerdict(DiskLevel::fail), "Диск сообщает о проблеме");
    // A missing level has its own sentence and is not taken for a healthy disk.
    EXPECT_EQ(describeDiskVerdict(std::nullopt), "Диск не дал полного ответа");
}

TEST(DiskPowerTexts, TroubleNamesOneDiskOrCountsThem) {
    EXPECT_EQ(describeDiskTrouble({disk("Samsung", DiskLevel::watch, DiskReason::spare)}),
              "Диск " + lri + "Samsung" + pdi + ": мало запасных ячеек");
    // With no reason the text after the colon is the sentence describeDiskVerdict gives for the
    // level.
    EXPECT_EQ(describeDiskTrouble({disk("Samsung", DiskLevel::watch)}), "Диск " + lri + "Samsung" + pdi + ": Диск стоит проверить");
    EXPECT_EQ(describeDiskTrouble({disk("WD", DiskLevel::fail)}), "Диск " + lri + "WD" + pdi + ": Диск сообщает о проблеме");
    // From two disks on, names and reasons give way to the count.
    EXPECT_EQ(describeDiskTrouble({disk("a", DiskLevel::watch), disk("b", DiskLevel::fail)}), "Диски требуют внимания: 2");
    // An empty list must also take the counting branch, as there is no first disk to name.
    EXPECT_EQ(describeDiskTrouble({}), "Диски требуют внимания: 0");
}

TEST(DiskPowerTexts, PowerStateAndSource) {
    PowerReading reading;
    reading.kind = PowerReading::Kind::ups;
    reading.name = "Back-UPS";
    reading.percent = 87;
    // Neither charging nor onBattery is set yet, so mains power is what remains.
    EXPECT_EQ(describePowerState(reading), "от электросети");
    EXPECT_EQ(describePowerSource(reading, AppLanguage::ru), "ИБП " + lri + "Back-UPS" + pdi + " · 87% · от электросети");
    reading.charging = true;
    EXPECT_EQ(describePowerState(reading), "заряжается");
    reading.onBattery = true;  // also charging: on battery wins
    reading.minutesLeft = 12;
    EXPECT_EQ(describePowerState(reading), "от аккумулятора ИБП");
    // The remaining minutes come last, held together by no-break spaces (U+00A0) so that the
    // number never parts from its unit at a line end.
    const std::string line = "ИБП " + lri + "Back-UPS" + pdi + " · 87% · от аккумулятора ИБП · примерно\u00A012\u00A0мин";
    EXPECT_EQ(describePowerSource(reading, AppLanguage::en), line);
    // Hebrew gets the same words behind a right-to-left mark (U+200F), which gives the line its
    // base direction even though its first letters are Cyrillic.
    EXPECT_EQ(describePowerSource(reading, AppLanguage::he), "\u200F" + line);
}

TEST(DiskPowerTexts, UPSShutdownSentences) {
    PowerReading reading;
    EXPECT_EQ(describeUPSShutdown(reading), std::nullopt);
    reading.shutdown = UPSShutdown{};
    // A shutdown setting with none of its limits filled in says as little as no setting at all:
    // nullopt, not an empty string.
    EXPECT_EQ(describeUPSShutdown(reading), std::nullopt);
    reading.shutdown->afterMinutes = 5;
    EXPECT_EQ(describeUPSShutdown(reading), "upsmon выключит Mac через 5 мин на ИБП.");
    reading.shutdown->percent = 20;
    reading.shutdown->minutesLeft = 3;
    // Each limit that is set adds one sentence. Their order is fixed as percent, minutes left,
    // time on battery, although afterMinutes was set first here.
    EXPECT_EQ(describeUPSShutdown(reading), "upsmon выключит Mac при 20 %. upsmon выключит Mac, когда останется 3 мин. "
                                            "upsmon выключит Mac через 5 мин на ИБП.");
}

TEST(DiskTroubleButton, ShowsTheTroubledDisksInTheColourOfTheWorst) {
    struct Case {
        std::vector<DiskVerdict> disks;
        // Empty when no disk is in trouble; healthy disks and disks without a level both count as
        // quiet.
        std::optional<DiskLevel> worst;
        std::string label;
    };
    const Case cases[] = {
        {{disk("ok", DiskLevel::ok), disk("unknown", std::nullopt)}, std::nullopt, ""},
        {{}, std::nullopt, ""},
        {{disk("ok", DiskLevel::ok), disk("WD", DiskLevel::fail)}, DiskLevel::fail,
         "Диск " + lri + "WD" + pdi + ": Диск сообщает о проблеме"},
        {{disk("a", DiskLevel::watch, DiskReason::wear), disk("b", DiskLevel::fail)}, DiskLevel::fail,
         "Диски требуют внимания: 2"},
        {{disk("a", DiskLevel::watch, DiskReason::wear)}, DiskLevel::watch, "Диск " + lri + "a" + pdi + ": SSD изношен"},
    };
    for (const Case& c : cases) {
        QWidget frame;
        new QVBoxLayout(&frame);
        int opened = 0;
        // The layout hands the button to the frame, which deletes it at the end of each round. The
        // callback counts calls, so a click that fired twice would show.
        auto* button = new DiskTroubleButton(c.disks, [&] { ++opened; });
        frame.layout()->addWidget(button);
        // The frame counts as shown without a window appearing, so isVisible() below reports the
        // button's own choice to hide.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        EXPECT_EQ(button->worst(), c.worst);
        EXPECT_EQ(button->isVisible(), c.worst.has_value());
        EXPECT_EQ(button->label().toStdString(), c.label);
        // A hidden button has no tooltip or click worth checking.
        if (!c.worst) continue;
        EXPECT_EQ(button->toolTip(), QStringLiteral("Показать диски в «Обзоре»"));
        // The whole row reacts, also the blank beyond the text.
        leftClick(button, QPoint(button->width() - 2, button->height() / 2));
        EXPECT_EQ(opened, 1);
    }
}

TEST(DiskTroubleButton, AppearsWhenADiskGetsIntoTrouble) {
    QWidget frame;
    new QVBoxLayout(&frame);
    auto* button = new DiskTroubleButton({disk("ok", DiskLevel::ok)}, {});
    frame.layout()->addWidget(button);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    EXPECT_FALSE(button->isVisible());
    // The same button must come and go as its disks change, without being built again.
    button->setDisks({disk("ok", DiskLevel::watch)});
    EXPECT_TRUE(button->isVisible());
    button->setDisks({});
    EXPECT_FALSE(button->isVisible());
}

// build/tests/renders/disk-trouble-button-<light|dark>.png
TEST(DiskTroubleButton, Render) {
    renderView(QStringLiteral("disk-trouble-button"), 300, [](QWidget& frame) {
        auto* column = new QWidget(&frame);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        // One picture holds both forms of the label: a long disk name with its reason, and the
        // bare count.
        stack->addWidget(new DiskTroubleButton({disk("Samsung SSD 980 PRO 2TB", DiskLevel::watch, DiskReason::spare)}, {}));
        stack->addWidget(new DiskTroubleButton({disk("a", DiskLevel::watch), disk("b", DiskLevel::fail)}, {}));
        return column;
    });
}

}  // namespace
}  // namespace diskPowerTextsTest
