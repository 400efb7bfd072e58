/*
 * Builds the three-language answer the other functions return; fields not set here keep their
 * defaults.
 */
#include "tavvan/RemoteAnswers.hpp"

namespace RemoteServices {

RemoteResult result(bool ok, std::string english, std::string russian, std::string hebrew) {
    RemoteResult r;
    r.ok = ok;
    r.message = std::move(english);
    r.messageRu = std::move(russian);
    r.messageHe = std::move(hebrew);
    return r;
}

}  // namespace RemoteServices
