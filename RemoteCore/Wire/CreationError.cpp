/*
 * Tells the failure of a create or open request from other errors by the text alone, matching
 * letter case exactly.
 */
#include "RemoteCore/Wire/CreationError.hpp"

namespace CreationError {

bool isCreationError(std::string_view error) {
    if (error.starts_with(prefix)) return true;
    if (error.starts_with("quillo kill: ")) return false;
    if (error.starts_with("quillo: ")) return true;
    return error == "no such quillo terminal" || error == "unknown op vantor.quillo.open" ||
           error == "unknown op vantor.quillo.new";
}

}  // namespace CreationError
