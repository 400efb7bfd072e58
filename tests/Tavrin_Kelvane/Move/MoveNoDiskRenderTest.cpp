// The move window with no disk it can move to: the line asking for an ext4 disk, why
// each connected disk does not do, and the folders moved before; on a light and a dark
// window, in Russian and in Hebrew (right to left), into
// build/tests/renders/move-nodisk-<light|dark>[-he].png.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "MoveScene.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/Move/MoveView.hpp"
#include "Tavrin_Kelvane/Move/MoveStrings.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace moveNoDiskRenderTest {
namespace {

using namespace moveScene;

// Draws four pictures, two languages by two palettes, with a scene, model and view built anew for
// each, so nothing carries over between them.
TEST(MoveNoDiskRender, ProblemsOfEachDiskAndTheFoldersMovedBefore) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const AppLanguage language : {AppLanguage::ru, AppLanguage::he}) {
        for (const bool dark : {false, true}) {
            MoveScene scene;
            // Saved only after the scene has pointed HOME at its own folder, and before the
            // refresh. The destination is the scene's box, a folder that exists.
            Relocation::saveRecords({Relocation::Record{"npm-cache", ".npm", scene.home + "/.npm", scene.box.path().string(),
                                                        "Backup", 2'147'483'648, now, false, false}});
            // Both disks have 9 GB free, far more than the 400 MB candidate needs, so only their
            // problem texts can rule them out.
            scene.setDisks({disk("Stick", 9'000'000'000, "exfat: permissions and links are lost there; format the disk as ext4"),
                            disk("Old", 9'000'000'000, "read-only")});
            scene.setCandidates({candidate("pip-cache", scene.home + "/.pip", 400'000'000)});
            MoveModel model(scene.options(language));
            model.refresh();
            ASSERT_TRUE(settled(model));

            // Declared after the model, so the frame and the view it owns are destroyed before the
            // model the view shows.
            QWidget frame;
            frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
            frame.setAutoFillBackground(true);
            if (language == AppLanguage::he) frame.setLayoutDirection(Qt::RightToLeft);
            auto* view = new MoveView(model, {}, &frame);
            view->rebuildNow();
            const std::vector<std::string> texts = view->texts();
            // Takes the Russian wording and looks for its translation, so the same expectations
            // serve both languages. The whole text must match, not a part of it.
            const auto shows = [&](const std::string& russian) {
                const std::string text = MoveStrings::localized(russian, language);
                return std::find(texts.begin(), texts.end(), text) != texts.end();
            };
            EXPECT_TRUE(shows("Подключите внешний диск в формате ext4"));
            EXPECT_TRUE(shows("Уже перенесено"));
            EXPECT_FALSE(view->checkBox("pip-cache")) << "no offer without a disk";
            EXPECT_FALSE(view->moveButton()->isEnabled());
            ASSERT_TRUE(view->restoreButton("npm-cache"));
            // Must be set before show(): the widgets then get laid out and polished as if visible,
            // without a window on the screen.
            frame.setAttribute(Qt::WA_DontShowOnScreen);
            frame.show();
            // The frame has no layout, so sizes are set by hand: first the view to its hint, then
            // the frame around it.
            view->resize(view->sizeHint());
            frame.resize(view->size());
            pumpQueued();
            EXPECT_EQ(cutTexts(*view), QStringList());
            // Russian adds no suffix: the dark Hebrew picture is move-nodisk-dark-he.png, the
            // light Russian one move-nodisk-light.png.
            const QString file = folder + "/move-nodisk" + (dark ? "-dark" : "-light") +
                                 (language == AppLanguage::he ? "-he" : "") + ".png";
            EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace moveNoDiskRenderTest
