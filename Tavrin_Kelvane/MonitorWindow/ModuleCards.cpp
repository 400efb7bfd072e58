#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for a module's card until it is drawn: the module's title alone.
class PlaceholderCard final : public ModuleCardContent {
public:
    PlaceholderCard(MonitorModule module, QWidget* parent) : ModuleCardContent(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(QString::fromStdString(MonitorModules::title(module)), this));
    }
    void present(const CardInputs&) override {}
};

}  // namespace

std::unique_ptr<ModuleCardContent> makeModuleCard(MonitorModule module, QWidget* parent) {
    if (module == MonitorModule::health) return nullptr;
    return std::make_unique<PlaceholderCard>(module, parent);
}
