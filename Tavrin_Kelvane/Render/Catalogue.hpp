#pragma once
// Every documentation picture, in the order a run draws them: the file, the group of
// pages it belongs to and the builder that draws it. Two files are drawn twice; the
// later picture replaces the earlier one.

#include "Tavrin_Kelvane/Render/Pages.hpp"

#include <span>

namespace Render {

struct Page {
    const char* file;
    const char* group;
    Builder build;
};

std::span<const Page> catalogue();

}  // namespace Render
