// A Mac's load card: the level words, the link lines, the meters with their tints, figures
// that are not finite, the footer, and renders of a busy, an unknown and a waiting Mac.

#include "Tavrin_Kelvane/LanguageRender.hpp"

#include "Tavrin_Kelvane/Macs/MacCard.hpp"
#include "Tavrin_Kelvane/Macs/MacCardTexts.hpp"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace macCardTest {
namespace {

using MacCardTexts::Meter;
using State = Remote::MacPeer::State;

// Checks a Mac's load card in two layers: MacCardTexts turns a RemoteStatus into words, meters and
// a footer, and MacCard draws them. This sample status is shared by both, so its figures return in
// the expected texts: a processor above 100%, memory and disk partly used, health just under 100.
// The bar test at the end grabs the drawn meters in both layout directions and compares them pixel
// by pixel.
RemoteStatus busy() {
    RemoteStatus s;
    s.level = "busy";
    s.cpu = 1.37;
    s.memoryUsed = 12.3;
    s.memoryTotal = 32;
    s.diskFree = 380;
    s.diskTotal = 500;
    s.health = 99;
    s.cpuCelsius = 71.8;
    RemoteApp app;
    app.name = "Xcode";
    s.apps = {app, app};
    return s;
}

// A level outside the four known words, such as "calm", reads as no data and has no tint, just
// like a missing status.
TEST(MacCardTexts, LevelsAndLinkLines) {
    const struct {
        const char* raw;
        const char* word;
        std::optional<Tint> tint;
    } levels[] = {{"ok", "Норма", Tint::green},          {"busy", "Занят", Tint::yellow},
                  {"overloaded", "Перегружен", Tint::orange}, {"critical", "Критично", Tint::red},
                  {"calm", "Нет данных", std::nullopt},  {"", "Нет данных", std::nullopt}};
    for (const auto& l : levels) {
        RemoteStatus s;
        s.level = l.raw;
        EXPECT_EQ(MacCardTexts::level(s), (MacCardTexts::Level{l.word, l.tint})) << l.raw;
    }
    EXPECT_EQ(MacCardTexts::level(std::nullopt).word, "Нет данных");

    EXPECT_EQ(MacCardTexts::linkLine(State::of(State::Kind::searching), false, "r.example"), "ищу…");
    EXPECT_EQ(MacCardTexts::linkLine(State::of(State::Kind::connecting), true, "r.example"), "соединяюсь…");
    // The flag and the relay's name matter only once connected: true names the relay, false says
    // this network. While connecting, true changes nothing.
    EXPECT_EQ(MacCardTexts::linkLine(State::of(State::Kind::connected), true, "r.example"), "через r.example");
    EXPECT_EQ(MacCardTexts::linkLine(State::of(State::Kind::connected), false, "r.example"), "в этой сети");
    EXPECT_EQ(MacCardTexts::linkLine(State::of(State::Kind::rejected), false, "r.example"),
              "код не принят — нужна новая ссылка");
    // The failure's own reason is not shown.
    EXPECT_EQ(MacCardTexts::linkLine(State::failed("Mac offline"), false, "r.example"), "нет связи");
}

TEST(MacCardTexts, MetersTintsAndFiguresThatAreNotNumbers) {
    const std::vector<Meter> m = MacCardTexts::meters(busy());
    ASSERT_EQ(m.size(), 3u);
    // The processor's value is a share of one and isn't held at 1: 1.37 stays the bar's value and
    // reads 137%.
    EXPECT_EQ(m[0], (Meter{"Процессор", 1.37, "137%", Tint::red}));
    // The free part is the difference of the two figures, 32 − 12.3 = 19.7; for the disk it is the
    // used part, 500 − 380 = 120.
    EXPECT_EQ(m[1].text, "12.3 ГБ из 32.0 ГБ · свободно 19.7 ГБ");
    EXPECT_EQ(m[1].tint, std::nullopt);
    EXPECT_EQ(m[2].text, "120 ГБ из 500 ГБ · свободно 380 ГБ");

    // Both limits belong to the stronger tint: 0.8 is already orange and 0.95 already red, while
    // 0.75 has none.
    const struct {
        double cpu;
        const char* text;
        std::optional<Tint> tint;
    } cpus[] = {{0.8, "80%", Tint::orange}, {0.75, "75%", std::nullopt}, {0.95, "95%", Tint::red}};
    for (const auto& c : cpus) {
        RemoteStatus s;
        s.cpu = c.cpu;
        const Meter cpu = MacCardTexts::meters(s)[0];
        EXPECT_EQ(cpu.text, c.text);
        EXPECT_EQ(cpu.tint, c.tint) << c.cpu;
    }

    RemoteStatus odd;
    odd.memoryUsed = 8;  // no total: an empty bar
    odd.diskFree = 600;  // more free than the whole disk: nothing used
    odd.diskTotal = 500;
    const std::vector<Meter> oddMeters = MacCardTexts::meters(odd);
    EXPECT_EQ(oddMeters[1].value, 0);
    EXPECT_LE(oddMeters[2].value, 0);
    // Used space would be 500 − 600 = −100; the text holds it at 0 and the free figure at the
    // disk's size.
    EXPECT_EQ(oddMeters[2].text, "0 ГБ из 500 ГБ · свободно 500 ГБ");

    // A figure from the other Mac beyond any number shows a dash and an empty bar.
    RemoteStatus huge;
    huge.cpu = std::numeric_limits<double>::infinity();
    huge.memoryUsed = std::numeric_limits<double>::quiet_NaN();
    // A valid total doesn't rescue the meter when the used figure is not a number.
    huge.memoryTotal = 16;
    huge.cpuCelsius = std::numeric_limits<double>::infinity();
    const std::vector<Meter> hugeMeters = MacCardTexts::meters(huge);
    EXPECT_EQ(hugeMeters[0], (Meter{"Процессор", 0, "—", std::nullopt}));
    EXPECT_EQ(hugeMeters[1], (Meter{"Память", 0, "—", std::nullopt}));
    EXPECT_EQ(MacCardTexts::footer(huge).temperature, "— °C");
    RemoteStatus large;
    // This one is finite, yet its percentage fits no integer type, so a check for infinity alone
    // would not be enough.
    large.cpu = 1e300;
    EXPECT_EQ(MacCardTexts::meters(large)[0].text, "—");
}

TEST(MacCardTexts, TheFooter) {
    // The temperature is cut, not rounded: 71.8 gives 71. Of the two apps one name is shown.
    EXPECT_EQ(MacCardTexts::footer(busy()), (MacCardTexts::Footer{"Здоровье 99", "71 °C", "Xcode"}));
    RemoteStatus plain;
    // Full health is not worth a mention, so with no temperature and no apps the footer is empty.
    plain.health = 100;
    EXPECT_EQ(MacCardTexts::footer(plain), MacCardTexts::Footer{});
}

TEST(MacCard, Renders) {
    renderViewIn(QStringLiteral("mac-cards"), {}, Qt::LeftToRight, 300, [](QWidget& frame) {
        auto* box = new QWidget(&frame);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new MacCard("Mac Studio", "в этой сети", busy(), box));
        RemoteStatus calm = busy();
        calm.level = "ok";
        calm.cpu = 0.12;
        calm.health = 100;
        column->addWidget(new MacCard("Mac mini", "через relay.example", calm, box));
        // No status at all: the card of a Mac still being searched for.
        column->addWidget(new MacCard("MacBook", "ищу…", std::nullopt, box));
        return box;
    });
}

// The meters' bars: six pixels high, the only widgets of the card that are.
std::vector<QImage> meterBars(Qt::LayoutDirection direction) {
    QWidget frame;
    frame.setLayoutDirection(direction);
    auto* card = new MacCard("Mac Studio", "в этой сети", busy(), &frame);
    card->setFixedWidth(300);
    // The frame has to be shown for its children to count as visible and be laid out, but no
    // window should appear on the screen.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    card->adjustSize();
    std::vector<QImage> bars;
    for (QWidget* w : card->findChildren<QWidget*>())
        if (w->height() == 6 && w->isVisibleTo(card)) bars.push_back(w->grab().toImage());
    return bars;
}

// The largest difference of a colour channel between two pictures of one size: the edge of a
// fill that ends inside a pixel is blended a little differently from either side.
int largestDifference(const QImage& a, const QImage& b) {
    // The greatest difference a channel can have, so pictures of unequal size fail the limit of 64
    // below.
    if (a.size() != b.size()) return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
        }
    }
    return largest;
}

TEST(MacCard, AMetersBarFillsFromTheLeadingEdge) {
    const std::vector<QImage> ltr = meterBars(Qt::LeftToRight);
    const std::vector<QImage> rtl = meterBars(Qt::RightToLeft);
    // The loop reads both lists by one index, so their lengths must match first.
    ASSERT_EQ(ltr.size(), rtl.size());
    ASSERT_FALSE(ltr.empty());
    int partlyFilled = 0;  // bars that differ from their mirror image
    for (std::size_t i = 0; i < ltr.size(); ++i) {
        // Flipped left to right, the bar of one direction should look like that of the other.
        const QImage mirrored = ltr[i].mirrored(true, false);
        if (largestDifference(ltr[i], mirrored) > 64) ++partlyFilled;
        EXPECT_LE(largestDifference(rtl[i], mirrored), 64) << "bar " << i;
    }
    // A full or an empty bar equals its own mirror image and proves nothing about direction.
    // Memory at about 38% and the disk at 24% are the ones that do.
    EXPECT_GT(partlyFilled, 0);
}

}  // namespace
}  // namespace macCardTest
