#pragma once
// The pages one builder draws, in the order the run draws them.

#include "RenderFixture.hpp"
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
