/*
 * One hand-written literal holds the whole help text, and one function writes it to standard
 * output as it stands. Nothing in it is taken from the commands' own constants, so an option, a
 * limit or an exit status that changes in a command has to be changed here by hand. The raw
 * literal keeps line breaks, indent and quotes as typed, so the layout in the source is the layout
 * on the screen. The header must be included: a const object at namespace scope is otherwise local
 * to its file, and the extern declaration is what lets other files link to usageText.
 */
#include "tavvan/Usage.hpp"

#include <cstdio>

namespace tavvan {

// Two spaces of indent; descriptions start in column 35. Printing adds the final newline.
const char* const usageText = R"usage(tavvan — Tavrin Kelvane: Mac load for AI agents

  tavvan status [--json]          load level, CPU, memory, disk, what to do
  tavvan top [--json]             heaviest processes with category (ai_task = AI may stop it)
  tavvan jobs                     recommended parallel heavy jobs (number only)
  tavvan threads                  recommended build threads, for -j (number only)
  tavvan run [--label TEXT] [--max-wait SEC] [--limit 2h|none] [--quiet-ok] [--keep-simulator] [--remote-ok|--prefer-remote [--needs a,b] [--artifact PATH]…] -- COMMAND...
                                  run a heavy job (build, tests, simulator, download) when its turn comes in the
                                  Mac's one queue for all AI sessions (D73); holds its place while the command
                                  runs; costs nothing while waiting; exit status is the command's. --limit ends it
                                  after that much run time (exit 124; default: Tavrin Kelvane's setting, off unless
                                  set); a job silent for 10 min (no CPU, disk or output) is flagged to the owner,
                                  --quiet-ok for jobs that wait quietly on purpose (notarytool --wait).
                                  D104: a job silent 30 min while another job waits for its slot is stopped (exit
                                  124); a silent simulator job (simctl, xcodebuild, xctest, or --needs simulator)
                                  whose simulator service does not answer is stopped at once (exit 69: do not rerun,
                                  do not kill CoreSimulator); simulator jobs wait meanwhile, others go past them.
                                  --remote-ok: when this Mac is full and a paired Mac lends itself (D101), the job
                                  runs there on a copy of the git work copy; output, exit status and --artifact paths
                                  (results in $XDG_CACHE_HOME/TavrinVantor/RemoteResults/ID, or in the data
                                  directory's RemoteResults/ID when TAVVAN_STORE_DIR is set) come back; never for
                                  signing, uploads or releases (ignored for those). --prefer-remote: the same, but
                                  it goes to a free paired Mac even while this Mac has room
  tavvan runners [--json]         the paired Macs this Mac gives jobs to (D101), asked now: free, or why not
  tavvan wait [--timeout SEC]     wait for a turn in the same queue, then exit 0; the turn lasts while the calling
                                  shell runs (at most 45 min); exit 1 on timeout. Prefer `run`.
  tavvan queue [--json]           who is waiting and running
  tavvan quota [--json] [--cached] [claude|codex|agy …]
                                  what is left of the AI subscriptions (D116): 5 hours and week, when each resets,
                                  how old the figures are. Asked from the programs themselves (claude /usage,
                                  agy /usage, Codex's session files) at most once in 5 minutes; --cached only
                                  prints the last reading
  tavvan notch start TITLE [--id ID] [--detail TEXT] [--percent N] [--for 45m]
  tavvan notch update ID [--title TEXT] [--detail TEXT] [--percent N] [--for 45m]
  tavvan notch done ID [--failed] [--detail TEXT]
  tavvan notch [list] [--json]    a line of your own script in Lintra (D116): start prints the id; an entry
                                  nobody updates leaves after 30 min (--for sets it, up to 24 h), an ended one after
                                  10 min. A file on this Mac; your paired iPhone shows the lines too
  tavvan simulators [check]       is the simulator service answering (D104); check = probe now
  tavvan simulators restart       restart CoreSimulator: only from the owner's own Terminal, never under an AI agent
  tavvan stop PID [--force]       stop a process an AI agent started (refuses anything else)
  tavvan watch [--interval SEC] [--count N]
                                  stream status as one JSON object per line (NDJSON), sampling continuously,
                                  so processes busy for minutes (long_cpu) show up
  tavvan disk                     sizes of regenerable developer caches
  tavvan clean [--json]           what can be cleaned and how much it frees (preview, removes nothing)
  tavvan clean --run ID...        remove those items; only from the owner's own Terminal, never under an AI agent
  tavvan move [--json]            what could move to an external disk, which disks can take it, what is moved (D81)
  tavvan du [PATH | --volume NAME] [--json]
                                  what takes the space on a disk or in a folder, the largest files and
                                  what can safely go / is yours to decide / must not be deleted (read-only)
  tavvan uninstall [APP] [--json]
                                  installed apps by size, or what APP (name, bundle id or path) would leave
                                  behind; removes nothing: the owner removes apps in Tavrin Kelvane → Удаление
  tavvan updates [--json]         which apps have a newer version (App Store, Sparkle, the maker's site, TestFlight);
                                  installs nothing
  tavvan testflight [key KEY_ID ISSUER_ID | off]
                                  the App Store Connect API key for TestFlight builds of your own apps (D58): its
                                  .p8 stays in ~/.appstoreconnect/private_keys; Kelvane keeps only the two ids
  tavvan testflight watch BUNDLE_ID [NAME] [--for 1h] | unwatch BUNDLE_ID | watching
                                  after an upload: Lintra says when the build has been processed (D116).
                                  App Store Connect is asked only while a watch is on, every 2 minutes
  tavvan history [--json] [--limit N]
                                  what was stopped, quit and cleaned, newest first
  tavvan nettrail                 the network trail's collector (D124); Tavrin Kelvane runs it while the owner has the
                                  trail on. --replay EVENTS.jsonl [--dns LOG] [--hashes TSV] [--learning-hours H]:
                                  run a recording through it and print the pushes it would send
  tavvan mcp                      run as MCP server (stdio) for Claude Code / Claude Desktop / any MCP client
  tavvan hook                     Claude Code hook: adds load warnings to the model context
  tavvan connect | disconnect     register/remove the MCP server and hooks in Claude Code and Claude Desktop
  tavvan connection               what is connected
  tavvan term-host                run the terminal session host (Tavrin Kelvane starts it; sessions outlive windows)
  tavvan term [list]              terminal sessions in the host
  tavvan term new [DIR]           start a session in the background (its id is printed)
  tavvan remote [on|off|pair|devices|revoke NAME/ID|notify-test|dump|update]
                                  access from a paired iPhone: switch it, a one-time pairing link (also as QR in
                                  Tavrin Kelvane → Устройства и доступ), the paired devices and their ids (revoke takes
                                  either); dump [--measure]: what the iPhone gets now, as JSON;
                                  update [--app PATH]: install the latest Tavrin Kelvane from the maker's site
  tavvan term send ID TEXT [--no-return]
                                  type TEXT into a session, then Return
  tavvan term kill ID             end a session (its shell gets SIGHUP)
  tavvan term rename ID [NAME]    name a session (kept across restarts); no NAME gives the program's title back
  tavvan term keep ID [on|off]    restart the session's command when it ends on its own (the one running now, else the
                                  last one; ⌃C in the session stops it for good)
  tavvan term external [read ID | send ID TEXT]
                                  tmux panes of other terminals: list, read, type a line
  tavvan term quillo [--watch [--push]]
                                  quillo-core's terminals with their agents' states (D93); --watch: follow changes;
                                  --push: notify the paired iPhones when an agent starts waiting, as the term host does
  tavvan term quillo agents | new [AGENT] | kill ADDRESS
                                  what «New quillo terminal» can start; start one labelled vantor=1 (its address is
                                  printed; open it with `qc attach`); end one Kelvane started (D93 stage 2))usage";

// Several facts in the text have a twin in code. The 45 min under wait is waitLease in
// WaitCommand.cpp, 2700 s / 60, and the exit status 1 on timeout is what waitCommand returns. The
// operands of testflight key, watch and unwatch and of term quillo kill are typed out again in the
// error lines of those commands, so a change of operands touches both places. An entry whose
// synopsis reaches the description column stands on a line of its own and its description begins
// on the next, as with "tavvan watch".
void printUsage() {
    // The text is written as plain data, not as a printf format, so a percent sign added to it
    // would come out as itself. Brackets and quotes can be used freely because the literal ends
    // only at a closing bracket followed by the word usage and a quote. The last entry shows this:
    // of its two closing brackets the first is printed and the second ends the literal. Dashes,
    // arrows and Cyrillic words go out without conversion and may take several bytes each, so line
    // up columns by characters, not bytes.
    std::fputs(usageText, stdout);
    // fputs, unlike puts, adds no line end, and the literal stops right after its last character,
    // so this one newline ends the last entry. A line break typed before the closing delimiter
    // would show up as an empty line below the text. The results of both writes are dropped and
    // the function returns nothing, so a caller cannot learn from it that the output failed.
    std::fputc('\n', stdout);
}

}  // namespace tavvan
