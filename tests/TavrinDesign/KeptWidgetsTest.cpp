// The kept label and buttons draw what the plain widgets draw, and draw again when what
// they show changes rather than copying a drawing that no longer holds.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/KeptWidgets.hpp"

#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace keptWidgetsTest {
namespace {

using namespace TavrinDesignTest;

// Holds each kept widget against a plain Qt widget given the same setup, by rendering both at one
// size and requiring equal images. A label case pairs a setup function with that size; the
// function takes a QLabel reference, so the same code runs on both labels. The tests of changes
// render the kept widget once beforehand, because a stale drawing can only show up if there was an
// earlier one to keep.
struct LabelCase {
    const char* name;
    std::function<void(QLabel&)> set;
    QSize size;
};

// Called from inside the setup functions instead of being stored in the static table, since a
// QPixmap needs the application object to exist first.
QPixmap square() {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::darkCyan);
    return pixmap;
}

const LabelCase labelCases[] = {
    {"plain", [](QLabel& l) { l.setText(QStringLiteral("Свободно для задач ИИ")); }, {200, 24}},
    {"centred", [](QLabel& l) {
         l.setText(QStringLiteral("Тяжёлые программы"));
         l.setAlignment(Qt::AlignCenter);
     }, {220, 30}},
    {"wrapped", [](QLabel& l) {
         l.setText(QStringLiteral("Нагрузка высокая: процессор загружен на 70%, памяти мало"));
         l.setWordWrap(true);
     }, {120, 80}},
    {"hebrew", [](QLabel& l) { l.setText(QStringLiteral("עומס גבוה")); }, {160, 24}},
    {"pixmap", [](QLabel& l) {
         l.setPixmap(square());
         l.setAlignment(Qt::AlignCenter);
     }, {20, 20}},
    {"rich", [](QLabel& l) {
         // The markup is recognised by QLabel's automatic text format, so this text is laid out as
         // rich text and not as a plain string.
         l.setText(QStringLiteral("<span style=\"font-weight:600\">Занят</span>  процессор занят (62%)"));
         l.setWordWrap(true);
     }, {200, 40}},
    {"rich right to left", [](QLabel& l) {
         l.setLayoutDirection(Qt::RightToLeft);
         l.setText(QStringLiteral("<span style=\"font-weight:600\">Занят</span>  המעבד עמוס (62%)"));
         l.setWordWrap(true);
     }, {200, 40}},
    {"disabled", [](QLabel& l) {
         l.setText(QStringLiteral("Выход"));
         // A disabled label takes its colours from another group of the palette, so the enabled
         // state has to count in the drawing.
         l.setEnabled(false);
     }, {80, 24}},
};

TEST(KeptLabel, DrawsWhatThePlainLabelDraws) {
    for (const bool dark : {false, true}) {
        for (const LabelCase& c : labelCases) {
            QLabel plain;
            TavrinDesign::KeptLabel kept;
            // The cast gives both elements the type QLabel*, without which the braced list has no
            // single element type to deduce.
            for (QLabel* label : {&plain, static_cast<QLabel*>(&kept)}) {
                label->setPalette(dark ? darkPalette() : lightPalette());
                c.set(*label);
            }
            EXPECT_EQ(render(kept, c.size), render(plain, c.size)) << c.name << (dark ? " dark" : " light");
        }
    }
}

TEST(KeptLabel, ChangesDrawAgain) {
    // Each entry alters one thing the drawing depends on: text, alignment, enabled state, palette,
    // font or pixmap. A new property that affects the drawing needs an entry here.
    const std::function<void(QLabel&)> changes[] = {
        [](QLabel& l) { l.setText(QStringLiteral("Другое")); },
        [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); },
        [](QLabel& l) { l.setEnabled(false); },
        [](QLabel& l) { l.setPalette(darkPalette()); },
        [](QLabel& l) {
            // font() gives a const reference, so a copy is made bold and handed back through
            // setFont, which is what tells the label of the change.
            QFont bold = l.font();
            bold.setBold(true);
            l.setFont(bold);
        },
        [](QLabel& l) { l.setPixmap(square()); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // New labels in each round keep the changes from adding up, so a failure points to a
        // single change.
        TavrinDesign::KeptLabel kept;
        kept.setPalette(lightPalette());
        kept.setText(QStringLiteral("Система"));
        const QImage before = render(kept, {120, 24});
        changes[i](kept);
        QLabel plain;
        plain.setPalette(lightPalette());
        plain.setText(QStringLiteral("Система"));
        changes[i](plain);
        const QImage after = render(kept, {120, 24});
        // Proves that the change is visible at all; without it, a change that altered no pixel
        // would pass even with the old drawing copied. The next check then rules out a drawing
        // that is new but wrong.
        EXPECT_NE(after, before) << "change " << i;
        EXPECT_EQ(after, render(plain, {120, 24})) << "change " << i;
    }
}

TEST(KeptButtons, DrawWhatThePlainButtonsDrawInEachState) {
    // The first state changes nothing, so it covers a second drawing of an unchanged button.
    const std::function<void(QAbstractButton&)> states[] = {
        [](QAbstractButton&) {},
        [](QAbstractButton& b) { b.setDown(true); },
        [](QAbstractButton& b) { b.setEnabled(false); },
        [](QAbstractButton& b) { b.setText(QStringLiteral("Открыть Tavrin Kelvane")); },
        [](QAbstractButton& b) {
            // The order matters: setChecked does nothing on a button that is not checkable yet.
            b.setCheckable(true);
            b.setChecked(true);
        },
    };
    for (std::size_t i = 0; i < std::size(states); ++i) {
        QPushButton plainPush(QStringLiteral("Выход"));
        TavrinDesign::KeptPushButton keptPush(QStringLiteral("Выход"));
        QToolButton plainTool;
        TavrinDesign::KeptToolButton keptTool;
        plainTool.setText(QStringLiteral("Закрыть"));
        keptTool.setText(QStringLiteral("Закрыть"));
        // Drawn once before the change, so a kept drawing of the old state would show.
        render(keptPush, {180, 30});
        render(keptTool, {120, 30});
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(&plainPush), static_cast<QAbstractButton*>(&keptPush),
                                   static_cast<QAbstractButton*>(&plainTool), static_cast<QAbstractButton*>(&keptTool)})
            states[i](*b);
        // Unlike the label test, nothing here asks that the drawing differ from the first one,
        // since the first state leaves the button as it was.
        EXPECT_EQ(render(keptPush, {180, 30}), render(plainPush, {180, 30})) << "push, state " << i;
        EXPECT_EQ(render(keptTool, {120, 30}), render(plainTool, {120, 30})) << "tool, state " << i;
    }
}

}  // namespace
}  // namespace keptWidgetsTest
