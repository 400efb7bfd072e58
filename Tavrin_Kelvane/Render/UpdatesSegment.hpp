#pragma once
// What the update and companion-module pictures keep from one page to the next: the
// updates model the two update pictures share, and where its check and the modules come
// from (a test sets its own before the first page).

#include "Tavrin_Kelvane/Updates/UpdatesModel.hpp"

#include <memory>

class ModulesModel;

namespace Render {

struct UpdatesSegment {
    static constexpr const char* key = "updates";

    // The check of a run with the network; none: the model's own, of this machine.
    UpdatesModel::Check check;
    // How long the check may take before the picture is drawn all the same.
    double checkSeconds = 300;
    // The companion modules shown; none: the application's shared model.
    ModulesModel* modules = nullptr;

    std::unique_ptr<UpdatesModel> model;
};

}  // namespace Render
