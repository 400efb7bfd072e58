// The relocation driver's uninstaller commands: a run as the owner would start it in the
// window, and a retry of what the last one kept for later.
//
//   uninstall APP [--leftover PATH]... [--root ROOT]... [--permanently]
//   retry [--root ROOT]... [--permanently]
//
// Both print the outcome as one JSON object (trashed, deleted, bytes, errors, failures)
// and keep its protected, permission and other failures in uninstall-leftovers.json.
// Exit 0 when nothing went wrong, 1 when an error line was written, 2 for bad arguments.

#include "tests/driver/RelocationDriver.hpp"

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <cstdio>

namespace {

struct Options {
    std::vector<std::string> plain;
    std::vector<std::string> leftovers;
    std::vector<std::string> roots;
    bool permanently = false;
    bool bad = false;
};

Options parse(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--permanently") {
            o.permanently = true;
        } else if (a == "--leftover" || a == "--root") {
            if (i + 1 >= args.size()) {
                o.bad = true;
                break;
            }
            (a == "--leftover" ? o.leftovers : o.roots).push_back(args[++i]);
        } else if (a.starts_with("--")) {
            o.bad = true;
        } else {
            o.plain.push_back(a);
        }
    }
    if (o.roots.empty()) o.roots = Uninstall::roots();
    return o;
}

int report(const Uninstall::Result& result) {
    Uninstall::saveFailures(result.failures);
    std::printf("%s\n", Json::toJson(result, Json::Form::store).value_or("{}").c_str());
    return result.errors.empty() ? 0 : 1;
}

}  // namespace

int runUninstallCommand(const std::vector<std::string>& args) {
    const Options o = parse(args);
    if (o.bad || o.plain.size() != 1) {
        std::fprintf(stderr, "usage: relocation-driver uninstall APP [--leftover PATH]... [--root ROOT]... [--permanently]\n");
        return 2;
    }
    return report(Uninstall::run(o.plain[0], o.leftovers, "owner", "", o.permanently, Uninstall::home(), o.roots));
}

int runRetryCommand(const std::vector<std::string>& args) {
    const Options o = parse(args);
    if (o.bad || !o.plain.empty() || !o.leftovers.empty()) {
        std::fprintf(stderr, "usage: relocation-driver retry [--root ROOT]... [--permanently]\n");
        return 2;
    }
    return report(Uninstall::retry(Uninstall::savedFailures(), o.permanently, Uninstall::home(), true, {}, o.roots,
                                   Uninstall::Sources{}));
}
