#pragma once
// Keeps a page a render test drew for people to look at: a copy in build/tests/renders
// named render-<page>-<light|dark>.png.

#include "RenderFixture.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"

#include <QFile>

#include <string>

inline void keepRender(const RenderFixture& f, const std::string& page, bool dark) {
    const QString kept =
        rendersFolder() + "/render-" + QString::fromStdString(page).chopped(4) + (dark ? "-dark.png" : "-light.png");
    QFile::remove(kept);
    QFile::copy(QString::fromStdString(f.file(page).string()), kept);
}
