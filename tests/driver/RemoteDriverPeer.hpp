#pragma once
// The remote driver's two ends of the link between paired Macs.
//
//   respond PORT [--answers FILE] [--name NAME] [--registry DIR] [--relay URL] [--silent]
//       the paired Mac: answers handshakes on 127.0.0.1:PORT (0: any) with this machine's identity
//       key, admitting paired devices and the open pairing's code, and says NAME in its hello.
//       Prints "listening" with the port, then "ready", "control" (op, session, data), "frame"
//       (kind, session, size, and the bytes when at most 4096) and "closed" of every link. Replies to each control message with the answers FILE holds
//       for its op: a JSON object from op to one message or a list of messages (an empty list:
//       no reply), each taking the request's session when it names none. Sends every input
//       frame back as output of the same session (a screen stream echoes). With --registry, it is
//       announced in that folder of entries with TXT id = its link id; with --relay, it also
//       listens at that relay base with its link id and relay token, and answers each stream the
//       relay hands it (printing "relay" with the state). --silent accepts and then
//       never answers. Standard input: "drop" closes every link; "send JSON" sends that message
//       on every ready link.
//   peer LINK | MACID KEY NAME  [--registry DIR] [--relay URL] [--notch]
//       one link to a paired Mac, with the viewer key: a pairing link presents its code; else
//       the Mac's id, its base64url key and its name. Browses the folder of entries, else finds
//       nothing and takes the relay (whose base --relay sets) at 2.5 s. Prints "state" (with viaRelay), "status",
//       "notice", "renamed", "ready", "received", "screen" (port or refusal) and "screenEnded".
//       Standard input: connect, disconnect, status, "quit NAME PATH PID [force]", "stop PID",
//       screen; its end disconnects and exits.

#include <chrono>
#include <string>
#include <vector>

namespace RemoteDriverPeer {

int respond(const std::vector<std::string>& args, std::chrono::milliseconds deadline);
int peer(const std::vector<std::string>& args, std::chrono::milliseconds deadline);

}  // namespace RemoteDriverPeer
