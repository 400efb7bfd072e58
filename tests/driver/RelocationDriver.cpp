// Runs the relocation core from outside, one operation per call, so tests can look at
// the folders, disks and records it leaves and can end it between two steps. Not
// installed.
//
//   relocation-driver [--cp PATH] [--kill-after STEP] [--make-after STEP PATH] [--proc FOLDER] COMMAND ARGS...
//     move SOURCE (--disk MOUNT | --root FOLDER) [--id ID] [--title TITLE] [--regrows]
//     restore SOURCE
//     watch
//     recover
//     disk MOUNT           the disk mounted there and its problem
//     disks                the external disks
//     candidates           the catalogue's offers in the home folder
//     refusal PATH         why the folder may not move
//     uninstall ..., retry ...   (their own file)
//
// --cp sets the copier; --kill-after ends the process with SIGKILL once STEP is done
// (journal, copied, compared, set-aside, checked, linked, recorded, cleaned, unlinked,
// keeping-disk, swapped, relinked, stood-in); --make-after makes a folder holding a file
// at PATH once STEP is done, as an application that makes its folder again the moment it
// is gone; --proc sets where the processes that may use a folder are listed (/proc by
// default). Prints the outcome on stdout; a failure prints "error: TEXT"
// and exits 1; bad arguments exit 2.

#include "tests/driver/RelocationDriver.hpp"

#include "VantorCore/Relocation/Relocation.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

Relocation::Tools tools;

std::optional<std::string> option(const std::vector<std::string>& args, const std::string& name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) return args[i + 1];
    }
    return std::nullopt;
}

bool flag(const std::vector<std::string>& args, const std::string& name) {
    for (const std::string& a : args) {
        if (a == name) return true;
    }
    return false;
}

int usage() {
    std::fprintf(stderr, "usage: relocation-driver [--cp PATH] [--kill-after STEP] [--make-after STEP PATH] [--proc FOLDER] COMMAND ARGS...\n");
    return 2;
}

void printDisk(const Relocation::Disk& d) {
    std::printf("%s\t%s\t%s\t%s\n", d.path.c_str(), d.name.c_str(), d.format.c_str(), d.problem.value_or("fit").c_str());
}

int runMove(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    const std::string& source = args[0];
    std::optional<Relocation::Disk> disk;
    if (std::optional<std::string> mount = option(args, "--disk")) {
        disk = Relocation::diskAt(*mount);
        if (!disk) {
            std::printf("error: nothing is mounted at %s\n", mount->c_str());
            return 1;
        }
    }
    std::optional<std::string> root = option(args, "--root");
    if (!disk && !root) return usage();
    const Relocation::Record r = Relocation::move(option(args, "--id").value_or("folder"), option(args, "--title").value_or("Folder"),
                                                  source, disk, root, flag(args, "--regrows"), "owner", Relocation::home(), tools);
    std::printf("moved %s -> %s\n", r.source.c_str(), r.destination.c_str());
    return 0;
}

int runRestore(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage();
    for (const Relocation::Record& r : Relocation::records()) {
        if (r.source == args[0]) {
            Relocation::restore(r, "owner", tools);
            std::printf("restored %s\n", r.source.c_str());
            return 0;
        }
    }
    std::printf("error: %s is not recorded as moved\n", args[0].c_str());
    return 1;
}

int runWatch(const std::vector<std::string>&) {
    for (const Relocation::Record& r : Relocation::watch("vantor", tools)) std::printf("away %s\n", r.source.c_str());
    return 0;
}

int runRecover(const std::vector<std::string>&) {
    const std::string done = Relocation::recover(tools);
    std::printf("%s\n", done.empty() ? "nothing to recover" : done.c_str());
    return 0;
}

int runDisk(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage();
    std::optional<Relocation::Disk> d = Relocation::diskAt(args[0]);
    if (!d) {
        std::printf("error: nothing is mounted at %s\n", args[0].c_str());
        return 1;
    }
    printDisk(*d);
    return 0;
}

int runDisks(const std::vector<std::string>&) {
    for (const Relocation::Disk& d : Relocation::disks()) printDisk(d);
    return 0;
}

int runCandidates(const std::vector<std::string>&) {
    for (const Relocation::Candidate& c : Relocation::candidates(Relocation::home(), 60)) {
        std::printf("%s\t%s\t%s\n", c.id.c_str(), c.path.c_str(),
                    c.bytes ? std::to_string(*c.bytes).c_str() : c.blocked.value_or("?").c_str());
    }
    return 0;
}

int runRefusal(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage();
    std::printf("%s\n", Relocation::refusal(args[0], Relocation::home()).value_or("may move").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> killAfter;
    std::optional<std::pair<std::string, std::string>> makeAfter;
    while (args.size() >= 2 && (args[0] == "--cp" || args[0] == "--kill-after" || args[0] == "--proc" || args[0] == "--make-after")) {
        if (args[0] == "--cp") {
            tools.copier = args[1];
        } else if (args[0] == "--proc") {
            tools.proc = args[1];
        } else if (args[0] == "--kill-after") {
            killAfter = args[1];
        } else {
            if (args.size() < 3) return usage();
            makeAfter = {args[1], args[2]};
            args.erase(args.begin());
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    tools.afterStep = [killAfter, makeAfter](std::string_view done) {
        if (makeAfter && done == makeAfter->first) {
            ::mkdir(makeAfter->second.c_str(), 0755);
            std::ofstream(makeAfter->second + "/made-again") << "an application's own\n";
        }
        if (killAfter && done == *killAfter) {
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    };
    if (args.empty()) return usage();

    std::map<std::string, std::function<int(const std::vector<std::string>&)>> commands{
        {"move", runMove},       {"restore", runRestore}, {"watch", runWatch},           {"recover", runRecover},
        {"disk", runDisk},       {"disks", runDisks},     {"candidates", runCandidates}, {"refusal", runRefusal},
        {"uninstall", runUninstallCommand}, {"retry", runRetryCommand},
    };

    auto command = commands.find(args[0]);
    if (command == commands.end()) return usage();
    try {
        return command->second(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const Relocation::Failure& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
