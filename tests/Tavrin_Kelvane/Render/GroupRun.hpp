#pragma once
// Running one group of documentation pictures as the run does: its builder for each of
// its pages, in the catalogue's order; and a copy of a picture kept beside the tests'
// other renders, to be looked at.

#include "RenderFixture.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include <QFile>

#include <string>
#include <vector>

namespace groupRun {

// The pages `builder` draws, in run order (a page drawn twice by the run, once).
inline std::vector<std::string> pagesOf(Render::Builder builder) {
    std::vector<std::string> pages;
    for (const Render::Page& page : Render::catalogue()) {
        if (page.build == builder && std::find(pages.begin(), pages.end(), page.file) == pages.end())
            pages.emplace_back(page.file);
    }
    return pages;
}

// Keeps `page` of the fixture's run as render-<page>-<light|dark>.png.
inline void keep(const RenderFixture& f, const std::string& page) {
    const std::string stem = page.substr(0, page.rfind('.'));
    const QString copy = rendersFolder() + "/render-" + QString::fromStdString(stem) + (f.run->dark() ? "-dark" : "-light") + ".png";
    QFile::remove(copy);
    QFile::copy(QString::fromStdString(f.file(page).string()), copy);
}

}  // namespace groupRun
