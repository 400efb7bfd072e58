#include "TermCore/Host/UnfinishedFrames.hpp"

namespace Term {

bool UnfinishedFrames::change(std::size_t before, std::size_t after) {
    if (after <= before) {
        held_ -= before - after;
        return true;
    }
    const std::size_t more = after - before;
    std::size_t total = held_.load();
    do {
        if (total + more > ceiling_) return false;
    } while (!held_.compare_exchange_weak(total, total + more));
    return true;
}

}  // namespace Term
