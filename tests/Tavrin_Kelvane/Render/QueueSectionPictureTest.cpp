// The tests and the documentation picture a view with one capture: the queue section's
// test picture is its documentation picture without the two units above and below.

#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/QueueScene.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "TavrinDesign/Renders.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace queueScene;

TEST(QueueSectionPictures, TheTestPictureIsTheDocumentationPictureWithoutItsMargin) {
    const std::int32_t holder = ::getpid();
    const std::vector<QueueTicket> queue{
        running("R1", 25 * 60, holder),
        with(waiting("W1", 7 * 60, holder), [](QueueTicket& t) { t.waitReason = "running"; }),
        waiting("W2", 2 * 60, holder),
    };
    for (const bool dark : {false, true}) {
        RenderFixture f(dark);
        QueueSection section({queue, std::nullopt, true, {}, 5});
        section.setPalette(TavrinDesign::paletteOf(f.run->appearance()));
        TavrinDesign::CaptureOptions width;
        width.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
        width.size = QSize(332, 0);
        ASSERT_TRUE(f.run->renderPNG(section, "menu-queue.png", width));
        const QImage doc = f.image("menu-queue.png").convertToFormat(QImage::Format_ARGB32);

        // What renderTo draws, at one pixel per unit like the documentation.
        TavrinDesign::CaptureOptions test = TavrinDesignTest::testCapture(section);
        test.sizing = width.sizing;
        test.size = width.size;
        const QImage picture = TavrinDesignTest::picture(section, test).convertToFormat(QImage::Format_ARGB32);

        ASSERT_EQ(doc.size(), picture.size() + QSize(0, 4));
        EXPECT_EQ(doc.width(), 332);
        EXPECT_EQ(doc.copy(0, 2, picture.width(), picture.height()), picture);
        const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
        for (const int y : {0, 1, doc.height() - 2, doc.height() - 1})
            for (int x = 0; x < doc.width(); ++x) ASSERT_EQ(doc.pixelColor(x, y), window) << x << ", " << y;
    }
}

}  // namespace
