#pragma once
// Running one builder over its pages as the run does (in the catalogue's order), and
// keeping a copy of a picture in the renders folder to be looked at later.

#include "RenderFixture.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include <filesystem>
#include <string>
#include <vector>

// The builder's pages, in run order.
inline std::vector<std::string> pagesOf(Render::Builder builder) {
    std::vector<std::string> files;
    for (const Render::Page& page : Render::catalogue())
        if (page.build == builder) files.emplace_back(page.file);
    return files;
}

// render-<page>-<light|dark>.png in the renders folder.
inline void keepRender(const RenderFixture& f, const std::string& file, bool dark) {
    const std::string page = file.substr(0, file.size() - 4);
    const std::filesystem::path copy =
        rendersFolder().toStdString() + "/render-" + page + (dark ? "-dark" : "-light") + ".png";
    std::error_code ignored;
    std::filesystem::copy_file(f.file(file), copy, std::filesystem::copy_options::overwrite_existing, ignored);
}
