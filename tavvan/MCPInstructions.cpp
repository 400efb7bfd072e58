/*
 * Supplies the guidance that tells agents how to pace heavy work, stop their own processes and ask
 * the owner before anything is removed or moved. It is one constant piece of text, an opening
 * sentence followed by bullets, put together at compile time and handed out as a view. The bullets
 * rely on the tool names in MCPCatalogue and on options of the tavvan command, written as plain
 * words, so a renamed tool or option has to be changed here by hand.
 */
#include "tavvan/MCPInstructions.hpp"

namespace MCPInstructions {

namespace {

// Adjacent literals are joined into one string. Each paragraph is a raw literal that ends only at
// )TXT", so quotes, backticks and parentheses in the wording need no escaping. The line break has
// to stand outside it in an ordinary "\n" literal, because inside a raw literal a backslash and an
// n would remain two characters. A new bullet needs that "\n" before it, or it runs on from the
// previous one; the last bullet has none, so the text ends without a line break. The limits quoted
// here, such as the 15-minute turn, also appear in the catalogue's descriptions and must agree
// with them.
constexpr std::string_view instructions =
    R"TXT(Tavrin Kelvane reports how loaded this Mac is so you can pace your work and not slow the owner's Mac down.)TXT""\n"
    R"TXT(- Heavy work (builds, test suites, simulators, large downloads, model runs) goes through the Mac's one queue for all AI sessions: in a shell run it as `tavvan run --label "what it is" -- <command>` (in the background for long jobs). It starts by itself when its turn comes, holds the turn while it runs and costs nothing while waiting: do not poll, retry or loop on status. Give builds recommended_build_threads (-j / -jobs). Give a job that might hang a limit of its own, about 2-3 times its usual run (`tavvan run --limit 2h -- …`: the whole process tree ends, exit 124); add `--quiet-ok` to a job that waits quietly on purpose (notarytool --wait). A job with `silent_minutes` in queue_status had no CPU, disk or output that long: check its log and stop it if it is hung; do not start a duplicate. The queue frees itself (D104): a job silent 30 min while another waits for its slot is stopped (exit 124); a silent simulator job whose simulator service does not answer is stopped at once with exit 69: do not rerun it and never kill CoreSimulator, simctl or simulators you did not boot (the service is shared; only the owner restarts it); simulator jobs wait in the queue until it answers, the rest go on. Mark simulator work with `--needs simulator` when the command hides it in a script. For UI tests pass `-test-timeouts-enabled YES` to xcodebuild, so a hung test ends with a report before the whole job does. Self-contained jobs that need no secrets and change no source (tests, renders, computations) may add --remote-ok: when this Mac is full and a paired Mac lends itself (D101), the job runs there and its output, exit status and --artifact paths come back as if it ran here; never for signing, uploads or releases.)TXT""\n"
    R"TXT(- Without a shell (sub-agents): call wait_for_capacity; it answers with your turn or your place (kept), and the turn lasts 15 minutes. queue_status shows the queue. The Claude app's simulator tool takes its turn by itself (a hook). A job's simulators are shut down when it ends (`--keep-simulator` keeps them).)TXT""\n"
    R"TXT(- Stop your own stale or runaway processes with kill_ai_process (only ai_task of your own session, or orphaned).)TXT""\n"
    R"TXT(- The owner's apps (category user_app) are never yours to stop: propose them with suggest_quit_apps; the owner answers in the Tavrin Kelvane menu-bar app; read the answer with suggestion_result.)TXT""\n"
    R"TXT(- Freeing disk space: read first (cleanup_preview, read-only), tell the owner what would go, how much it frees and what has to be rebuilt or downloaded again, then ask with suggest_cleanup; the owner confirms item by item in the Tavrin Kelvane panel; read the outcome with cleanup_result. Never delete these files yourself (rm, find -delete, emptying the Trash) and never use sudo; a skipped item is Kelvane's answer. `tavvan clean --run` refuses to run under an AI agent.)TXT""\n"
    R"TXT(- "What takes the space?" on any disk (the Mac's or an external one): disk_volumes lists the disks, disk_usage(volume or path) returns the biggest folders and files and advice marked safe (can simply go: caches, build folders, Trash, installers), review (the owner's files, apps, backups: theirs to decide) and keep (system, app data, Photos/Music libraries, iCloud and cloud drives, Time Machine: never delete by hand; give the way in `how`). Answer the owner with that split; to act, use suggest_cleanup or suggest_uninstall, or tell the owner the steps. Never delete files yourself.)TXT""\n"
    R"TXT(- Moving to an external disk (D81): move_preview (read-only) lists big folders that could live on an external APFS disk (DerivedData, archives, AI models, caches, iPhone backups) and the disks that can take them; ask with suggest_move, the owner picks the disk and confirms in Tavrin Kelvane; read move_result. Never move, copy-and-delete or symlink these folders yourself.)TXT""\n"
    R"TXT(- Removing an app: uninstall_preview shows installed apps by size and last use, and with `app` what it left in ~/Library; tell the owner, then ask with suggest_uninstall. The owner removes it in the Tavrin Kelvane window (to the Trash); read the outcome with uninstall_result. Never delete apps or their files yourself.)TXT""\n"
    R"TXT(- A process of yours in long_cpu (busy for minutes) is often stuck: check it and stop it if so.)TXT""\n"
    R"TXT(- What happened before (stopped, quit, cleaned): action_history.)TXT";

}  // namespace

// Copies nothing: the view points at string literals, which live as long as the program, so a
// caller may keep it. Its length is fixed at compile time and covers the whole text, since the
// text contains no null character.
std::string_view text() { return instructions; }

}  // namespace MCPInstructions
