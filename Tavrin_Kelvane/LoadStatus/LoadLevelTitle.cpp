#include "Tavrin_Kelvane/LoadStatus/LoadLevelTitle.hpp"

std::string title(LoadLevel level) {
    switch (level) {
        case LoadLevel::ok: return "Нагрузка в норме";
        case LoadLevel::busy: return "Мак занят";
        case LoadLevel::overloaded: return "Мак перегружен";
        case LoadLevel::critical: return "Критическая нагрузка";
    }
    return "Нагрузка в норме";
}
