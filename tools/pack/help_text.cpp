// The texts of "dunvex-pack help": one per command and the exit codes.
#include "help_text.h"

namespace pack {

extern const char kExitCodes[] =
    "exit codes:\n"
    "  0  done (info: no damage found)\n"
    "  1  usage: an unknown command or option, a missing argument\n"
    "  2  bad input: the project, the stub, the icon or a file is refused or cannot\n"
    "     be read; info: the file cannot be opened or holds no package\n"
    "  3  an output file cannot be written (the previous one is left as it was)\n"
    "  4  info: the package is damaged (cut short, a part missing, a checksum or an\n"
    "     entry bad); for a publication: an agent would not act on it\n"
    "A failure the builder did not foresee (the system refusing a file operation,\n"
    "memory running out) ends with 3 when it concerns an output, else with 2.\n";

extern const char kBuildHelp[] =
    "usage: dunvex-pack build PROJECT --stub STUB --output SETUP [--files FOLDER]\n"
    "                         [--seed N] [--full-setup FILE] [--quiet|--verbose]\n"
    "\n"
    "Makes the setup file SETUP from the stub STUB (DunvexStub.exe), the project\n"
    "description PROJECT (docs/project-format.md) and the files of its [package]\n"
    "files folder, or FOLDER. A project with a part_size makes SETUP, SETUP.002,\n"
    "SETUP.003 ... (a final .001 of SETUP is kept for part 1 only).\n"
    "\n"
    "  --stub STUB      the stub program; it is read, never changed\n"
    "  --output SETUP   the setup file (-o); written beside as SETUP.dunvex-tmp and\n"
    "                   renamed when complete, so a failed build keeps the old one;\n"
    "                   never an input, never a read-only file; its folder is made\n"
    "  --files FOLDER   the files to install, instead of the project's files key\n"
    "  --seed N         another encoding of the stored tokens (1 to 4294967295);\n"
    "                   without it the same inputs always give the same bytes\n"
    "  -D section.key=value  give or replace a value of the project (also\n"
    "                   --set section.key=value; repeat as needed)\n"
    "  --full-setup FILE  a web stub runs only this full setup (its SHA-256),\n"
    "                   instead of the project's [web] full_setup\n"
    "  --quiet          no summary and no progress; errors and warnings only (-q)\n"
    "  --verbose        also every file packed (-v)\n"
    "\n"
    "File dates are the files' modification times in local time; with the\n"
    "environment variable SOURCE_DATE_EPOCH (seconds since 1970) later dates are\n"
    "stored as that date.\n";

extern const char kInfoHelp[] =
    "usage: dunvex-pack info SETUP\n"
    "       dunvex-pack info NAME.pub|NAME.key\n"
    "       dunvex-pack info INFO|INFORM [--original FILE.original] [--agent AGENT]\n"
    "\n"
    "For a setup file: prints the trailer, the flags, the lists (tokens masked),\n"
    "every entry with its size and date, and the checksum verdict of every part,\n"
    "and checks that every entry inflates.\n"
    "\n"
    "For an INFO file: prints what an agent reads from it, checks the size and\n"
    "token of the update or INFORM file beside it, and with --original what the\n"
    "agent of that installation decides (GetOkToPerformAU code and reason; exit 4\n"
    "when it would not act). For an INFORM file: its token and notice.\n"
    "\n"
    "  --original FILE  the installation's .original file\n"
    "  --agent AGENT    the installed agent (or a setup) whose product token counts\n";

extern const char kPublishHelp[] =
    "usage: dunvex-pack publish PROJECT --output FOLDER [--setup SETUP]\n"
    "                           [--inform NOTICE --download-url URL] [--stamp N]\n"
    "                           [--key NAME.key] [--channel NAME]\n"
    "       dunvex-pack publish PROJECT --output FOLDER --halt [--channel NAME] [--key NAME.key]\n"
    "\n"
    "Writes into FOLDER what the agents fetch from their update folder: the new\n"
    "setup, its INFO file (named by [agent] InfoFileName, with the setup's size, a\n"
    "new Stamp and the keys of the project's [publish] section) and, with --inform,\n"
    "the INFORM file with the notice for inform mode. The INFO file is written last.\n"
    "Upload the files in the same order. See docs/publishing.md.\n"
    "\n"
    "  --setup SETUP        the setup of the new version (dunvex-pack build)\n"
    "  --output FOLDER      the folder to write (-o); made when missing\n"
    "  --inform NOTICE      inform mode: the notice the agents show (RTF or text)\n"
    "  --download-url URL   inform mode: the page the notice's button opens\n"
    "  --stamp N            the Stamp (1 to 2147483647); else the clock's seconds,\n"
    "                       above the stamp of an INFO file already in FOLDER\n"
    "  -D section.key=value give or replace a value of the project (--set)\n"
    "  --key NAME.key       sign the INFO and INFORM files with this release key\n"
    "                       (instead of [publish] key; docs/signing.md)\n"
    "  --channel NAME       publish to a release channel (beta): its own INFO file\n"
    "                       beside the stable one (App.beta.info)\n"
    "  --halt               stop the release FOLDER's INFO file announces: no\n"
    "                       installation that has not taken it takes it any more\n"
    "\n"
    "[publish] rollout = P% and rollout_days = D let the release reach P % of the\n"
    "installations, spread over D days; release_notes and release_notes_url give\n"
    "the notes the agents show in their prompts.\n";

extern const char kKeygenHelp[] =
    "usage: dunvex-pack keygen NAME\n"
    "\n"
    "Makes a release key pair (ECDSA P-256): NAME.key, the private key that signs\n"
    "releases (readable by its owner only; keep it secret and keep a copy\n"
    "offline), and NAME.pub, the public key the agents carry ([agent]\n"
    "release_keys). Never replaces an existing file. Prints the key's fingerprint,\n"
    "as does dunvex-pack info NAME.pub. See docs/signing.md.\n";

std::string GeneralHelp() {
  return std::string(
             "usage:\n"
             "  dunvex-pack build PROJECT --stub STUB --output SETUP [--files FOLDER] [--seed N] [--quiet]\n"
             "  dunvex-pack publish PROJECT --output FOLDER [--setup SETUP] [--inform NOTICE]\n"
             "  dunvex-pack info SETUP|INFO|INFORM [--original FILE] [--agent AGENT]\n"
             "  dunvex-pack keygen NAME\n"
             "  dunvex-pack help [build|publish|info|keygen]   dunvex-pack --version\n"
             "\n"
             "build   makes a setup file from the stub, the project and its files\n"
             "publish writes a new version's update folder for the installed agents\n"
             "info    describes a setup file and checks it, a publication's files, or a key\n"
             "keygen  makes a release key pair for signed releases\n"
             "\n") +
         kExitCodes;
}

const char* CommandHelp(std::string_view command) {
  if (command == "build") return kBuildHelp;
  if (command == "publish") return kPublishHelp;
  if (command == "info") return kInfoHelp;
  if (command == "keygen") return kKeygenHelp;
  return nullptr;
}

}  // namespace pack
