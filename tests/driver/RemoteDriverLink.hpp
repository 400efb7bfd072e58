#pragma once
// The remote driver's commands for the simulated phone and the notch gateway:
//
//   remote-driver [OPTIONS] device HOST:PORT|--relay MACID KEY [--code C] [--main]
//       a phone with the folder's viewer key, connecting to the Mac whose static key is KEY
//       (base64url) in the notch flavour (--main: the product's own); through the relay
//       with --relay (its connect address for MACID). Prints "ready", "closed", each control
//       message as {"event":"message","message":{…}} and input or output frames as
//       {"event":"frame",…}; each line of standard input is a control message (JSON) sent.
//       In the main flavour it first asks for the session list, as soon as the link is
//       ready, as the phone does when it opens a Mac: a link that says nothing after its
//       handshake is closed by the gateway.
//   remote-driver [OPTIONS] open-box KEY TEXT
//       prints the JSON inside a sealed text under KEY (standard base64), or "nothing".
//   remote-driver [OPTIONS] notch [--manual-clock]
//       runs one notch gateway on 127.0.0.1 that does not give way; prints "listening" with
//       its port and "state" on every change. Standard input: "advance SECONDS" (with a
//       manual clock), "next-relay" (seconds to the next relay attempt, or null), "stop".
//
// OPTIONS they add: --registry DIR (services announced and found in a folder of entries,
// else Avahi), --relay URL (the relay's base), --ca FILE (trust for a wss relay).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct LinkDriverOptions {
    std::optional<std::filesystem::path> registry;
    std::string ca;
};

// Takes `--name value` when it is one of these options.
bool linkDriverOption(const std::string& name, const std::string& value, LinkDriverOptions& options);
// Runs the command when it is one of these; its exit status.
std::optional<int> linkDriverCommand(const std::vector<std::string>& args, const LinkDriverOptions& options);
