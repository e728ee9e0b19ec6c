// The dunvex-pack program as a publisher runs it: help for every command,
// the version, messages on standard error and the documented exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "ini_text.h"
#include "pack_test_folder.h"

namespace fs = std::filesystem;

namespace {

// code is the process exit status, or -1 when the process did not exit normally. out and err hold
// everything it wrote to standard output and standard error.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Each test runs in a fresh root_ folder. The folder holds app/Engine.exe and good.dvxproj, the
// minimal valid project that many cases reuse.
class Cli : public fixture::PackTestFolder {
 protected:
  void SetUp() override {
    PackTestFolder::SetUp();
    fs::create_directories(root_ / "app");
    // These six bytes are what the build summary test later expects as "1 file, 6 bytes".
    WriteFile("app/Engine.exe", "engine");
    // A files folder, the engine and one language with one string make up the smallest project a
    // build accepts without warnings.
    WriteFile("good.dvxproj",
              "[package]\nfiles = app\nengine = Engine.exe\n[language English]\ns0 = Title\n");
  }

  // Runs dunvex-pack in the test folder.
  Outcome Pack(const std::string& arguments) const {
    // Changing into root_ makes every relative path in the arguments resolve inside the test
    // folder. DUNVEX_PACK_PROGRAM is a string literal joined at compile time with its neighbours.
    // Output goes to out.txt and err.txt, which each run overwrites.
    const std::string command =
        "cd '" + root_.string() + "' && '" DUNVEX_PACK_PROGRAM "' " + arguments + " >out.txt 2>err.txt";
    // std::system returns a wait status, not the exit code. WIFEXITED and WEXITSTATUS unpack it,
    // and a run killed by a signal becomes -1, which matches no expected code.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile("out.txt"), ReadFile("err.txt")};
  }
};

}  // namespace

// Every form of help, whether the command, the flag or per topic, and --version must exit 0. Their
// text goes to standard output, and standard error stays empty.
TEST_F(Cli, HelpAndVersion) {
  struct Case {
    const char* arguments;
    const char* shows;
  } cases[] = {
      {"--help", "exit codes:\n  0  done"},
      {"help", "  3  an output file cannot be written (the previous one is left as it was)"},
      {"help build", "usage: dunvex-pack build PROJECT --stub STUB --output SETUP"},
      {"build --help", "  --seed N "},
      {"help info", "usage: dunvex-pack info SETUP"},
      {"info --help", "  4  info: the package is damaged"},
      {"help publish", "usage: dunvex-pack publish PROJECT --output FOLDER [--setup SETUP]"},
      {"--version", "dunvex-pack " DUNVEX_VERSION "\n"},
  };
  // Each case checks only that its snippet appears somewhere in the output, not the whole text.
  for (const auto& c : cases) {
    const Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.code, 0) << c.arguments;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.arguments << ":\n" << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
}

// The cases cover the exit codes: 1 for command-line misuse, 2 for an input that cannot be read or
// is invalid, 3 for an output that cannot be written, plus the info command's own messages.
TEST_F(Cli, MessagesAndExitCodes) {
  WriteFile("bad.dvxproj", "[package]\nengine = Engine.exe\nlevel = 12\n");
  struct Case {
    const char* arguments;
    int code;
    std::string error;
  } cases[] = {
      {"", 1, "dunvex-pack: no command given"},
      {"frobnicate", 1, "dunvex-pack: unknown command frobnicate"},
      {"build good.dvxproj --stub stub.exe --output Setup.exe --bogus", 1,
       "dunvex-pack: unknown option --bogus"},
      {"build good.dvxproj --stub stub.exe", 1, "dunvex-pack: build needs PROJECT, --stub and --output"},
      {"build good.dvxproj --stub stub.exe -o Setup.exe --seed x", 1,
       "--seed needs a number from 1 to 4294967295, not x"},
      {"info", 1, "dunvex-pack: info needs a SETUP, INFO or INFORM file"},
      {"publish good.dvxproj --output out", 1,
       "dunvex-pack: publish needs --setup, or --inform for inform mode"},
      {"publish good.dvxproj --output out --setup Setup.exe --stamp 0", 1,
       "--stamp needs a number from 1 to 2147483647, not 0"},
      {"publish good.dvxproj --output out --setup stub.exe", 2,
       "dunvex-pack: publish needs the [agent] list of the installed agents"},
      {"build missing.dvxproj --stub stub.exe -o Setup.exe", 2,
       "dunvex-pack: cannot read missing.dvxproj: No such file or directory\n"},
      {"build bad.dvxproj --stub stub.exe -o Setup.exe", 2,
       "dunvex-pack: bad.dvxproj: line 3: bad value for level: 12 (valid: a whole number from 0 to 9)\n"},
      {"build good.dvxproj --stub nostub.exe -o Setup.exe", 2,
       "dunvex-pack: cannot read the stub nostub.exe: No such file or directory\n"},
      {"build good.dvxproj --stub stub.exe -o good.dvxproj/Setup.exe", 3,
       "dunvex-pack: cannot create good.dvxproj/Setup.exe: Not a directory (the folder good.dvxproj does not "
       "exist and cannot be made)\n"},
      {"info missing.exe", 2, "missing.exe: cannot open: No such file or directory"},
      {"info stub.exe", 2, "no package: the trailer has no magic value"},
  };
  // Among the cases, good.dvxproj/Setup.exe asks for a folder named like an existing file, so
  // creating it fails with "Not a directory" and exit code 3.
  for (const auto& c : cases) {
    const Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.code, c.code) << c.arguments;
    // Standard error and output are searched together, so a case passes whichever stream the
    // message is written to.
    EXPECT_NE((run.err + run.out).find(c.error), std::string::npos) << c.arguments << ":\n"
                                                                    << run.err << run.out;
  }
}

// Every command reads its options with the one reader: the same messages
// for a missing value, an unknown option (with the nearest one), a bad
// number, and the usage exit code.
TEST_F(Cli, OptionErrorsOfEveryCommand) {
  // Every case must exit 1. Standard error must begin with the given message, then carry the
  // pointer to the usage text, and standard output must stay empty.
  struct Case {
    const char* arguments;
    const char* error;
  } cases[] = {
      {"build good.dvxproj --output Setup.exe --stub", "dunvex-pack: --stub needs a path\n"},
      {"build good.dvxproj --stub stub.exe --outptu Setup.exe",
       "dunvex-pack: unknown option --outptu (did you mean --output?)\n"},
      {"build good.dvxproj --stub stub.exe -o Setup.exe --seed=0",
       "dunvex-pack: --seed needs a number from 1 to 4294967295, not 0\n"},
      {"build good.dvxproj --stub stub.exe -o Setup.exe -q --verbose",
       "dunvex-pack: --quiet and --verbose exclude each other\n"},
      {"build good.dvxproj --stub stub.exe -o Setup.exe --quiet=yes",
       "dunvex-pack: --quiet takes no value\n"},
      {"build good.dvxproj other.dvxproj --stub stub.exe -o Setup.exe",
       "dunvex-pack: more than one project given: good.dvxproj and other.dvxproj\n"},
      {"publish good.dvxproj --setup Setup.exe --output", "dunvex-pack: --output needs a folder\n"},
      {"publish good.dvxproj --setup Setup.exe -o out --stamp=x",
       "dunvex-pack: --stamp needs a number from 1 to 2147483647, not x\n"},
      {"publish good.dvxproj --setup Setup.exe -o out --inform",
       "dunvex-pack: --inform needs the notice file\n"},
      {"publish good.dvxproj --setup Setup.exe -o out --stmap 3",
       "dunvex-pack: unknown option --stmap (did you mean --stamp?)\n"},
      {"info Setup.exe --agnet Agent.exe", "dunvex-pack: unknown option --agnet (did you mean --agent?)\n"},
      {"info App.info --original", "dunvex-pack: --original needs a file\n"},
      {"info a.exe b.exe", "dunvex-pack: info takes one file, not a.exe and b.exe\n"},
      {"help bogus", "dunvex-pack: no help on bogus (topics: build publish info)\n"},
      {"help pubish", "dunvex-pack: no help on pubish (did you mean publish? topics: build publish info)\n"},
      {"biuld good.dvxproj", "dunvex-pack: unknown command biuld (did you mean build? commands: "},
  };
  for (const auto& c : cases) {
    const Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.code, 1) << c.arguments;
    // rfind(error, 0) == 0 is a prefix test: the message must start standard error, not merely
    // appear in it.
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << c.arguments << ":\n" << run.err;
    EXPECT_NE(run.err.find("\nMore: dunvex-pack help\n"), std::string::npos) << "the usage follows";
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // A value may also be joined with "=".
  const Outcome joined = Pack("build good.dvxproj --stub=stub.exe --output=Setup.exe --quiet");
  // Both values given with "=" plus --quiet make a normal build, which exits 0 and writes the
  // setup.
  EXPECT_EQ(joined.code, 0) << joined.err;
  EXPECT_TRUE(fs::exists(root_ / "Setup.exe"));
}

TEST_F(Cli, BuildSummaryWarningsAndADamagedSetup) {
  // With no [language NAME] section, the build still succeeds but warns.
  WriteFile("nolang.dvxproj", "[package]\nfiles = app\nengine = Engine.exe\n");
  const Outcome built = Pack("build nolang.dvxproj --stub stub.exe --output Setup.exe");
  EXPECT_EQ(built.code, 0) << built.err;
  // An exact match: the warning must be the only text on standard error.
  EXPECT_EQ(
      built.err,
      "dunvex-pack: warning: nolang.dvxproj: no [language NAME] section: the setup shows the stub's built-in "
      "English texts (its title \"Dunvex Installation Suite\")\n");
  // The summary shows the singular "file" and the six bytes of Engine.exe.
  EXPECT_NE(built.out.find("files:    1 file, 6 bytes\n"), std::string::npos) << built.out;
  EXPECT_NE(built.out.find("output:   Setup.exe, "), std::string::npos) << built.out;
  // --quiet suppresses the summary on standard output.
  EXPECT_TRUE(Pack("build nolang.dvxproj --stub stub.exe --output Quiet.exe --quiet").out.empty());
  // Two builds of the same project and stub under different output names must give identical
  // bytes.
  EXPECT_EQ(ReadFile("Setup.exe"), ReadFile("Quiet.exe")) << "the same inputs give the same bytes";

  const Outcome info = Pack("info Setup.exe");
  EXPECT_EQ(info.code, 0) << info.out;
  // Cutting ten bytes off the end must make info report the setup as damaged, with exit code 4.
  fs::resize_file(root_ / "Setup.exe", fs::file_size(root_ / "Setup.exe") - 10);
  const Outcome cut = Pack("info Setup.exe");
  EXPECT_EQ(cut.code, 4);
  EXPECT_NE(cut.out.find("DAMAGED: the file is cut short"), std::string::npos) << cut.out;
}

// A product with installed agents; its [publish] section follows.
constexpr char kAgentProject[] =
    "[package]\nfiles = app\nengine = Engine.exe\n[language English]\ns0 = Title\n"
    "[agent]\nUpdateURL = http://example.test/u\nInfoFileName = App.info\nAgentExeName = Agent.exe\n"
    "ProductToken = token\n";

TEST_F(Cli, PublishAndCheckThePublication) {
  // The [publish] section is appended after kAgentProject's [agent] section: release 2, closing
  // the program via WM_CLOSE, and a restart.
  WriteFile("app.dvxproj", std::string(kAgentProject) +
                               "[publish]\nversion = 2\nshutdown = close\nrunning_process = "
                               "<InstallDir>App.exe\nrestart = yes\n");
  // ASSERT, because every later step reads Setup.exe.
  ASSERT_EQ(Pack("build app.dvxproj --stub stub.exe --output Setup.exe --quiet").code, 0);
  const Outcome published = Pack("publish app.dvxproj --setup Setup.exe --output web");
  EXPECT_EQ(published.code, 0) << published.err;
  // publish reports the version and then lists each file it wrote into web/, the setup and the
  // INFO file.
  EXPECT_NE(published.out.find("published version 2 ("), std::string::npos) << published.out;
  EXPECT_NE(published.out.find("  Setup.exe  "), std::string::npos) << published.out;
  EXPECT_NE(published.out.find("  App.info  "), std::string::npos) << published.out;

  // Each file's VersionOriginal gives the installed version with CRLF endings: 1 is below release
  // 2, so an update is due, and 2 equals it, so none is.
  WriteFile("v1.original", "[OriginalSetup]\r\nVersionOriginal=1\r\n");
  WriteFile("v2.original", "[OriginalSetup]\r\nVersionOriginal=2\r\n");
  const Outcome due = Pack("info web/App.info --original v1.original --agent Setup.exe");
  EXPECT_EQ(due.code, 0) << due.out << due.err;
  // info prints the shutdown method chosen by shutdown = close, the agent's verdict code 6, and
  // what the agent then does.
  for (const char* line : {"  ShutDownMethod = Using WM_CLOSE\n", "GetOkToPerformAU = 6 - OK\n",
                           "the agent downloads and runs the update\n"})
    EXPECT_NE(due.out.find(line), std::string::npos) << due.out;
  // No newer version means verdict 3 and exit code 4.
  const Outcome current = Pack("info web/App.info --original v2.original");
  EXPECT_EQ(current.code, 4) << current.out;
  EXPECT_NE(current.out.find("GetOkToPerformAU = 3 - New version is not higher then old version"),
            std::string::npos)
      << current.out;
  // --original belongs with an INFO file; given with a setup it is misuse and exits 1.
  EXPECT_EQ(Pack("info Setup.exe --original v1.original").code, 1);

  // An installation whose try of this release failed waits for its retry
  // time, and info says when that is.
  const std::string stamp =
      std::to_string(pack::IniText(ReadFile("web/App.info")).ReadInt64("NewSetup", "Stamp", 0));
  // RetryStamp equals the published Stamp, which ties the two failed tries to this release. A
  // RetrySecondsNext of 1 is long past, so the update is due again. 99999999999 seconds lies far
  // ahead, so the agent must wait (verdict 2).
  for (const bool due_now : {false, true}) {
    WriteFile("retry.original",
              "[OriginalSetup]\r\nVersionOriginal=1\r\nRetryStamp=" + stamp +
                  "\r\nRetryCount=2\r\nRetrySecondsNext=" + (due_now ? "1" : "99999999999") + "\r\n");
    const Outcome retry = Pack("info web/App.info --original retry.original --agent Setup.exe");
    // Both runs must also report the failure count and the time of the next try.
    EXPECT_NE(retry.out.find(due_now ? "GetOkToPerformAU = 6 - OK"
                                     : "GetOkToPerformAU = 2 - Too early for retesting"),
              std::string::npos)
        << retry.out;
    EXPECT_NE(retry.out.find("failed tries: 2 of release " + stamp + ", the next at "), std::string::npos)
        << retry.out;
  }
}

// A canary, a channel and a halt as a release script runs them: the
// rollout given with -D, a beta release beside the stable one, and the
// stable release halted.
TEST_F(Cli, ARolloutAChannelAndAHalt) {
  // Release 2 with no rollout in the project; the rollout comes only from the command line below.
  WriteFile("app.dvxproj", std::string(kAgentProject) + "[publish]\nversion = 2\n");
  ASSERT_EQ(Pack("build app.dvxproj --stub stub.exe --output Setup.exe --quiet").code, 0);
  // -D publish.rollout=5% sets [publish] rollout for this run without editing the project.
  const Outcome canary = Pack("publish app.dvxproj --setup Setup.exe --output web -D publish.rollout=5%");
  ASSERT_EQ(canary.code, 0) << canary.err;
  EXPECT_NE(canary.out.find("rollout: 5% of the installations from "), std::string::npos) << canary.out;
  // --channel beta writes App.beta.info beside App.info. Without the -D, that file carries no
  // RolloutPercent, which "(none)" as the default detects.
  const Outcome beta = Pack("publish app.dvxproj --setup Setup.exe --output web --channel beta");
  ASSERT_EQ(beta.code, 0) << beta.err;
  EXPECT_NE(beta.out.find("  App.beta.info  "), std::string::npos) << beta.out;
  EXPECT_EQ(pack::IniText(ReadFile("web/App.beta.info")).Read("NewSetup", "RolloutPercent", "(none)"),
            "(none)");

  // info on the stable file shows the 5% share and how much of it the rollout has reached so far.
  const Outcome shown = Pack("info web/App.info");
  EXPECT_NE(shown.out.find("  rollout = 5% of the installations\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("  reached by now = 5.0% of the installations, at "), std::string::npos)
      << shown.out;

  // A halt needs no --setup. It reports the release's Stamp and how far the rollout got.
  const Outcome halted = Pack("publish app.dvxproj --output web --halt");
  EXPECT_EQ(halted.code, 0) << halted.err;
  EXPECT_NE(halted.out.find("halted version 2 (Stamp "), std::string::npos) << halted.out;
  EXPECT_NE(halted.out.find("its rollout had reached 5.0% of the installations"), std::string::npos)
      << halted.out;
  WriteFile("v1.original", "[OriginalSetup]\r\nVersionOriginal=1\r\n");
  const Outcome stopped = Pack("info web/App.info --original v1.original");
  // Halted releases give verdict 8 and exit code 4 for an installation that would otherwise
  // update.
  EXPECT_EQ(stopped.code, 4);
  EXPECT_NE(stopped.out.find("GetOkToPerformAU = 8 - Release halted\n"), std::string::npos) << stopped.out;
  // The halt touched only App.info, so the beta channel still offers the update.
  EXPECT_EQ(Pack("info web/App.beta.info --original v1.original").code, 0) << "the beta release goes on";
  // Giving --setup together with --halt is misuse and exits 1.
  EXPECT_EQ(Pack("publish app.dvxproj --output web --halt --setup Setup.exe").code, 1);
  // Halting in a folder with no publication exits 2.
  EXPECT_EQ(Pack("publish app.dvxproj --output empty --halt").code, 2);
}

namespace {

// r || s as the DER SEQUENCE of two INTEGERs that OpenSSL verifies.
std::string DerSignature(const std::string& hex) {
  // hex holds 128 hex digits: r in the first 64 and s in the next 64, each 32 bytes. Each half
  // becomes a DER INTEGER.
  std::string der_integers;
  for (size_t half = 0; half < 2; ++half) {
    std::string value;
    for (size_t i = 0; i < 32; ++i)
      value += static_cast<char>(std::stoi(hex.substr(half * 64 + 2 * i, 2), nullptr, 16));
    while (value.size() > 1 && value[0] == 0) value.erase(0, 1);
    // A high bit would read as negative in DER, so a zero byte goes in front: r starting 00 9A
    // loses the 00 and then gets it back. Each INTEGER is at most 33 bytes and the sequence at
    // most 70, so one-byte short-form lengths are enough.
    if (static_cast<uint8_t>(value[0]) & 0x80) value.insert(0, 1, '\0');
    der_integers += '\x02';
    der_integers += static_cast<char>(value.size());
    der_integers += value;
  }
  return std::string("\x30", 1) + static_cast<char>(der_integers.size()) + der_integers;
}

// Returns the text after key up to the next '\r', or "" when key is absent. With no '\r' after it,
// npos makes substr take the rest of the text.
std::string After(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos
             ? ""
             : text.substr(at + key.size(), text.find('\r', at + key.size()) - at - key.size());
}

}  // namespace

// Adds shell helpers that check the releases with the openssl and sha256sum command-line tools.
class SignedRelease : public Cli {
 protected:
  // Runs a shell command in the test folder; its standard output.
  std::string Shell(const std::string& command) const {
    // Standard error is merged into shell.txt, and a non-zero status fails the test while showing
    // that output.
    const std::string line = "cd '" + root_.string() + "' && " + command + " >shell.txt 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << command << ":\n" << ReadFile("shell.txt");
    return ReadFile("shell.txt");
  }
  // Whether OpenSSL finds `file` signed by `public_key`: the bytes before
  // its trailer, the trailer's r || s converted to DER.
  std::string OpenSslVerdict(const std::string& file, const std::string& public_key) {
    // The signed bytes are everything before the last "[Signature]\r\n". The ECDSA= value, the raw
    // r || s, is turned into DER because openssl dgst -verify expects that form.
    const std::string content = ReadFile(file);
    const size_t trailer = content.rfind("[Signature]\r\n");
    EXPECT_NE(trailer, std::string::npos) << content;
    WriteFile("signed.bin", content.substr(0, trailer));
    WriteFile("signature.der", DerSignature(After(content, "\r\nECDSA=")));
    const std::string line = "cd '" + root_.string() + "' && openssl dgst -sha256 -verify " + public_key +
                             " -signature signature.der signed.bin 2>&1";
    std::string verdict;
    // openssl's combined output is the verdict. If popen fails the verdict stays empty, which
    // never equals "Verified OK\n".
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) verdict += buffer;
      ::pclose(pipe);
    }
    return verdict;
  }
  // sha256sum prints 64 hex digits before the file name, so the first 64 characters are the hash.
  std::string Sha256Sum(const std::string& file) { return Shell("sha256sum " + file).substr(0, 64); }
};

TEST_F(SignedRelease, KeysSignaturesAndHashesCheckOutWithOpenSsl) {
  // A key of our own and one that OpenSSL made, both carried by the agents.
  const Outcome made = Pack("keygen release");
  // keygen writes release.key and release.pub.
  ASSERT_EQ(made.code, 0) << made.err;
  // The private key must be readable and writable by its owner only.
  EXPECT_EQ(fs::status(root_ / "release.key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The fingerprint is the SHA-256 of the last 64 bytes of the DER public key. For an uncompressed
  // P-256 point those bytes are the X and Y coordinates. keygen must print the same value.
  const std::string fingerprint =
      Shell("openssl pkey -pubin -in release.pub -outform DER | tail -c 64 | sha256sum").substr(0, 64);
  EXPECT_NE(made.out.find("fingerprint: " + fingerprint + "\n"), std::string::npos) << made.out;
  // The .pub file must be exactly the PEM that OpenSSL derives from the .key.
  EXPECT_EQ(Shell("openssl pkey -in release.key -pubout"), ReadFile("release.pub"));
  const std::string key_before = ReadFile("release.key");
  // A second keygen with the same name exits 3 and leaves the first key byte for byte as it was.
  const Outcome again = Pack("keygen release");
  EXPECT_EQ(again.code, 3);
  EXPECT_NE(again.err.find("cannot write release.key: the file exists, and keygen never replaces a key"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(ReadFile("release.key"), key_before);
  // A key pair made by OpenSSL checks that keys from another tool are read too.
  Shell(
      "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out other.key && "
      "openssl pkey -in other.key -pubout -out other.pub");
  // stray.key is a valid key that the project's release_keys does not list.
  Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out stray.key");
  const std::string other_fingerprint =
      Shell("openssl pkey -pubin -in other.pub -outform DER | tail -c 64 | sha256sum").substr(0, 64);
  // info identifies a private key file and prints its fingerprint.
  const Outcome info_key = Pack("info other.key");
  EXPECT_EQ(info_key.out, "other.key: ECDSA P-256 private key (with its public half)\nfingerprint: " +
                              other_fingerprint + "\n");

  // release_keys lists both public keys, and expires = 30 asks for a release that is valid 30
  // days.
  const std::string agent =
      "[package]\nfiles = app\nengine = Engine.exe\ncreate_agent = yes\n[language English]\ns0 = Title\n"
      "[agent]\nUpdateURL = http://example.test/u\nInfoFileName = App.info\nAgentExeName = Agent.exe\n"
      "ProductToken = token\nrelease_keys = release.pub, other.pub\n[publish]\nversion = 2\nexpires = 30\n";
  WriteFile("app.dvxproj", agent);
  ASSERT_EQ(Pack("build app.dvxproj --stub stub.exe --output Setup.exe -q").code, 0);
  // The built setup carries both fingerprints, in release_keys order.
  const Outcome info = Pack("info Setup.exe");
  EXPECT_NE(info.out.find("release keys:\n  " + fingerprint + "\n  " + other_fingerprint + "\n"),
            std::string::npos)
      << info.out;

  struct Refusal {
    const char* arguments;
    const char* error;
  } refusals[] = {
      {"publish app.dvxproj --setup Setup.exe -o web",
       "dunvex-pack: app.dvxproj: line 12: the agents carry release keys ([agent] release_keys) and refuse "
       "an "
       "unsigned release: sign it with --key NAME.key or [publish] key = NAME.key\n"},
      {"publish app.dvxproj --setup Setup.exe -o web --key stray.key", ") is not among [agent] release_keys"},
      {"publish app.dvxproj --setup Setup.exe -o web --key other.pub",
       "other.pub is a public key: sign with the private key"},
  };
  for (const Refusal& c : refusals) {
    const Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.code, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << ":\n" << run.err;
    EXPECT_FALSE(fs::exists(root_ / "web" / "App.info"));
  }

  // Taken before publishing, so Expires must be at least now + 2,592,000 seconds (30 days). It may
  // run up to 60 seconds later to allow for the run's own time.
  const int64_t now = std::time(nullptr);
  const Outcome published = Pack("publish app.dvxproj --setup Setup.exe -o web --key other.key");
  ASSERT_EQ(published.code, 0) << published.err;
  EXPECT_NE(published.out.find("signed with the key " + other_fingerprint), std::string::npos)
      << published.out;
  const std::string info_file = ReadFile("web/App.info");
  // The INFO records the SHA-256 of the setup copied into web/, and the Key= of its signature
  // names the signing key.
  EXPECT_EQ(After(info_file, "\r\nSHA256OfUpdateFile="), Sha256Sum("web/Setup.exe"));
  EXPECT_EQ(After(info_file, "\r\n[Signature]\r\nKey="), other_fingerprint);
  const int64_t expires = std::stoll(After(info_file, "\r\nExpires="));
  EXPECT_GE(expires, now + 30 * 86400);
  EXPECT_LE(expires, now + 30 * 86400 + 60);
  // The signature verifies with the signer's public key and fails with the other listed key.
  EXPECT_EQ(OpenSslVerdict("web/App.info", "other.pub"), "Verified OK\n");
  EXPECT_NE(OpenSslVerdict("web/App.info", "release.pub"), "Verified OK\n");
  // info judges the publication as an agent with these keys would.
  const Outcome judged = Pack("info web/App.info --agent Setup.exe");
  // Checked as an agent built from Setup.exe would: the signing key is one of its keys, and the
  // setup beside the INFO matches the recorded hash.
  EXPECT_EQ(judged.code, 0) << judged.out;
  EXPECT_NE(
      judged.out.find("  signature = by the key " + other_fingerprint + ": valid, a key of Setup.exe\n"),
      std::string::npos)
      << judged.out;
  EXPECT_NE(judged.out.find(", the file beside matches\n"), std::string::npos) << judged.out;
  std::string altered = info_file;
  // "VersionNew=2" is 12 characters, replaced in place. Any change to the signed bytes must turn
  // the verdict to NOT VALID with exit code 4.
  altered.replace(altered.find("VersionNew=2"), 12, "VersionNew=3");
  WriteFile("web/App.info", altered);
  const Outcome forged = Pack("info web/App.info --agent Setup.exe");
  EXPECT_EQ(forged.code, 4);
  EXPECT_NE(forged.out.find(": NOT VALID (the file was changed after signing)"), std::string::npos)
      << forged.out;
  // The INFO is restored and one byte is appended to the setup instead, so the signature still
  // holds but the hash no longer matches.
  WriteFile("web/App.info", info_file);
  WriteFile("web/Setup.exe", ReadFile("web/Setup.exe") + "x");
  const Outcome swapped = Pack("info web/App.info --agent Setup.exe");
  EXPECT_EQ(swapped.code, 4);
  EXPECT_NE(swapped.out.find(", the file beside DIFFERS: an agent with keys refuses it"), std::string::npos)
      << swapped.out;

  // Inform mode: the INFORM file signed the same way, its hash in the INFO.
  WriteFile("notice.txt", "Version 2 is out");
  // Inform mode publishes a notice file in place of a setup, with a download URL, into its own
  // folder and signed with release.key.
  const Outcome inform = Pack(
      "publish app.dvxproj --inform notice.txt --download-url http://example.test/d "
      "-o inform --key release.key");
  ASSERT_EQ(inform.code, 0) << inform.err;
  const std::string inform_info = ReadFile("inform/App.info");
  // The INFO records the notice file's hash and size, and both the INFO and the notice verify with
  // release.pub.
  EXPECT_EQ(After(inform_info, "\r\nSHA256OfInformFile="), Sha256Sum("inform/App.inform"));
  EXPECT_EQ(std::stoll(After(inform_info, "\r\nSizeOfInformFile=")),
            static_cast<int64_t>(fs::file_size(root_ / "inform" / "App.inform")));
  EXPECT_EQ(OpenSslVerdict("inform/App.inform", "release.pub"), "Verified OK\n");
  const Outcome notice = Pack("info inform/App.inform --agent Setup.exe");
  // "Version 2 is out" is 16 bytes, the size info reports for the notice.
  EXPECT_NE(
      notice.out.find("  notice = 16 bytes, plain text\n  signature = by the key " + fingerprint + ": valid"),
      std::string::npos)
      << notice.out;
  EXPECT_EQ(OpenSslVerdict("inform/App.info", "release.pub"), "Verified OK\n");
}

// A release's rollout, notes and halt are signed with the rest of the INFO
// file: a server that raises a canary's share, moves its start, rewrites the
// notes or lifts a halt leaves a file the agents refuse.
TEST_F(SignedRelease, RolloutNotesAndHaltAreSignedWithTheRest) {
  ASSERT_EQ(Pack("keygen release").code, 0);
  WriteFile("notes.txt", "<B>New</B>\n- faster\n");
  // The signed project sets a 5% rollout over 7 days, release notes from notes.txt and a notes
  // URL, all of which must land in the signed INFO.
  WriteFile("app.dvxproj", std::string(kAgentProject) +
                               "release_keys = release.pub\n[publish]\nversion = 2\nkey = release.key\n"
                               "rollout = 5%\nrollout_days = 7\nrelease_notes = notes.txt\n"
                               "release_notes_url = https://example.test/notes\n");
  ASSERT_EQ(Pack("build app.dvxproj --stub stub.exe --output Setup.exe -q").code, 0);
  const Outcome published = Pack("publish app.dvxproj --setup Setup.exe -o web");
  ASSERT_EQ(published.code, 0) << published.err;
  // released is the INFO as published, and halted is the same INFO after --halt; each change below
  // starts from one of them.
  const std::string released = ReadFile("web/App.info");
  ASSERT_EQ(Pack("publish app.dvxproj -o web --halt").code, 0);
  const std::string halted = ReadFile("web/App.info");

  struct Change {
    const std::string* file;
    std::string key;  // the line starting with it is replaced
    std::string line;
  };
  const Change changes[] = {
      {&released, "RolloutPercent=", "RolloutPercent=100"},
      {&released, "RolloutDays=", "RolloutDays=1"},
      {&released, "RolloutStart=", "RolloutStart=1"},
      {&released, "ReleaseNotes=", "ReleaseNotes=<B>Nothing changed</B>"},
      {&released, "ReleaseNotesURL=", "ReleaseNotesURL=https://attacker.test/"},
      {&halted, "Halted=", "Halted=0"},
  };
  // Each change first restores the untouched file and confirms it is valid. Then it replaces one
  // line and expects NOT VALID with exit code 4.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.line);
    WriteFile("web/App.info", *c.file);
    const Outcome intact = Pack("info web/App.info --agent Setup.exe");
    EXPECT_NE(intact.out.find(": valid, a key of Setup.exe\n"), std::string::npos) << intact.out;
    std::string altered = *c.file;
    // Searching for "\r\n" + key matches the key only at a line start. The replacement runs from
    // after that "\r\n" to the next one, so only that single line changes.
    const size_t at = altered.find("\r\n" + c.key);
    ASSERT_NE(at, std::string::npos) << *c.file;
    altered.replace(at + 2, altered.find("\r\n", at + 2) - at - 2, c.line);
    WriteFile("web/App.info", altered);
    const Outcome forged = Pack("info web/App.info --agent Setup.exe");
    EXPECT_EQ(forged.code, 4);
    EXPECT_NE(forged.out.find(": NOT VALID (the file was changed after signing)"), std::string::npos)
        << forged.out;
  }
}

TEST_F(SignedRelease, UnsignedReleasesWarnAndWebStubsCarryTheFullSetupsHash) {
  const std::string agent =
      "[package]\nfiles = app\nengine = Engine.exe\n[language English]\ns0 = Title\n"
      "[agent]\nUpdateURL = URL\nInfoFileName = App.info\nAgentExeName = Agent.exe\nProductToken = token\n"
      "[publish]\nversion = 2\n";
  // find("URL\n") hits the value, not "UpdateURL = ", because only the value is followed by a
  // newline. Replacing 3 characters keeps that newline.
  std::string http = agent;
  http.replace(http.find("URL\n"), 3, "http://example.test/u");
  std::string https = agent;
  https.replace(https.find("URL\n"), 3, "https://example.test/u");
  WriteFile("http.dvxproj", http);
  WriteFile("https.dvxproj", https);
  ASSERT_EQ(Pack("build http.dvxproj --stub stub.exe --output Setup.exe -q").code, 0);
  const Outcome plain = Pack("publish http.dvxproj --setup Setup.exe -o web1");
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_NE(
      plain.err.find("dunvex-pack: warning: the release is not signed and the agents fetch it over plain "
                     "http:// (http://example.test/u): anyone on the network path"),
      std::string::npos)
      << plain.err;
  const Outcome secure = Pack("publish https.dvxproj --setup Setup.exe -o web2");
  EXPECT_EQ(secure.code, 0) << secure.err;
  EXPECT_EQ(
      secure.err,
      "dunvex-pack: warning: the release is not signed: only the product token vouches for the update, and "
      "anyone can build a setup that carries it (docs/signing.md)\n");
  EXPECT_EQ(ReadFile("web2/App.info").find("[Signature]"), std::string::npos);

  // A web stub records the SHA-256 of its full setup: the one named by full_setup, or the one
  // given by --full-setup instead.
  WriteFile("Full.exe", "the full setup");
  WriteFile("Other.exe", "another full setup");
  WriteFile("web.dvxproj",
            "[package]\nweb_setup = yes\n[language English]\ns0 = Title\n[web]\nURL = http://example.test/f\n"
            "SetupFileName = Full.exe\nToken = web\nfull_setup = Full.exe\n");
  ASSERT_EQ(Pack("build web.dvxproj --stub stub.exe --output Web.exe -q").code, 0);
  EXPECT_NE(Pack("info Web.exe").out.find("  FullSetupSHA256=" + Sha256Sum("Full.exe") + "\n"),
            std::string::npos);
  ASSERT_EQ(Pack("build web.dvxproj --stub stub.exe --output Web2.exe -q --full-setup Other.exe").code, 0);
  EXPECT_NE(Pack("info Web2.exe").out.find("  FullSetupSHA256=" + Sha256Sum("Other.exe") + "\n"),
            std::string::npos);
  // --full-setup on a project that is not a web stub exits 2.
  const Outcome not_web = Pack("build http.dvxproj --stub stub.exe --output X.exe --full-setup Full.exe");
  EXPECT_EQ(not_web.code, 2);
  EXPECT_NE(not_web.err.find("full_setup is for a web stub: set web_setup = yes"), std::string::npos)
      << not_web.err;
}

// A publisher's release, case by case: encodings and conversions, the one
// version, output safety, settings from the command line and the warnings
// for an agent that cannot work; each with its message and exit code.
TEST_F(Cli, ReleaseCases) {
  // The base project uses CRLF line endings and stored compression, so the converted strings
  // appear uncompressed in Case.exe.
  const std::string app = "[package]\r\nfiles = app\r\nengine = Engine.exe\r\ncompression = stored\r\n";
  const std::string agent =
      "[agent]\nUpdateURL = https://example.test/u\nInfoFileName = App.info\nAgentExeName = Agent.exe\n"
      "ProductToken = token\n";
  // Writes the byte-order mark, then turns each byte into a 16-bit unit with a zero high byte. The
  // byte \xE9 therefore becomes U+00E9, little- or big-endian as asked.
  const auto utf16 = [](const std::string& ascii, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
  };
  // A UTF-8 byte-order mark with é in UTF-8. Like the UTF-16 files, it must end up in the setup as
  // the single code-page byte \xE9.
  WriteFile("bom.dvxproj", "\xEF\xBB\xBF" + app + "[language English]\r\ns0 = Caf\xC3\xA9 Setup\r\n");
  // "Café" in UTF-16: the é as the code unit 0x00E9.
  WriteFile("utf16le.dvxproj", utf16(app + "[language English]\r\ns0 = Caf\xE9 Setup\r\n", true));
  WriteFile("utf16be.dvxproj", utf16(app + "[language English]\r\ns0 = Caf\xE9 Setup\r\n", false));
  // substr(2) drops the byte-order mark, leaving UTF-16 without one, which the build refuses.
  WriteFile("nobom16.dvxproj", utf16(app, true).substr(2));
  // Charset = 204 selects the code page that the value is converted into; the expected bytes are
  // that conversion.
  WriteFile("russian.dvxproj", app + "[language Russian]\nCharset = 204\ns0 = \xD0\x9F\xD1\x80\xD0\xB8\n");
  // The character the message reports as U+2713 has no place in code page 1252, which Charset = 0
  // selects, so the build names it and exits 2.
  WriteFile("check.dvxproj", app + "[language English]\nCharset = 0\ns0 = Setup \xE2\x9C\x93\n");
  // A lone raw byte \xE9 is not valid UTF-8, so the build asks for the project to be saved as
  // UTF-8.
  WriteFile("latin1.dvxproj", app + "[language English]\ns0 = Caf\xE9\n");
  WriteFile("cyrillic-exe.dvxproj",
            app + "create_agent = yes\n" +
                "[agent]\nUpdateURL = https://example.test/u\nInfoFileName = App.info\n"
                "AgentExeName = \xD0\x9F\xD1\x80\xD0\xB8"
                "Agent.exe\nProductToken = t\n");
  WriteFile("v2.dvxproj", app + agent + "[publish]\nversion = 2\n");
  WriteFile("original.dvxproj", app + agent +
                                    "[publish]\nversion = 2\n[original]\nProbeSecondsInterval = 0\n"
                                    "StartUpLink = Example.lnk\ns16 = <B>PROG_NAME</B> is up to date.\n");
  WriteFile("typo.dvxproj", "[package]\nengine = Engine.exe\nlevle = 3\n");
  WriteFile("noagent.dvxproj", app + "create_agent = yes\n[language English]\ns0 = T\n");
  WriteFile("urlonly.dvxproj", app + "create_agent = yes\n[agent]\nUpdateURL = http://example.test/u\n");
  // The files folder carries an App.original that says version 1 while [publish] says release 2,
  // and the build refuses the mismatch.
  fs::create_directories(root_ / "stale" / "app");
  WriteFile("stale/app/Engine.exe", "engine");
  WriteFile("stale/app/App.original", "[OriginalSetup]\r\nVersionOriginal=1\r\n");
  WriteFile("stale/app.dvxproj", app + agent + "[publish]\nversion = 2\n");
  // Only the owner's read bit is set, so the build must refuse to replace the file; the end of the
  // test checks it is untouched.
  WriteFile("Readonly.exe", "keep me");
  fs::permissions(root_ / "Readonly.exe", fs::perms::owner_read);

  struct Case {
    const char* arguments;
    int code;
    std::string text;           // in standard error or output
    // in_setup, when not empty, must occur somewhere in the bytes of Case.exe after the run.
    std::string in_setup = {};  // bytes the setup Case.exe holds
  } cases[] = {
      // Encodings and conversions.
      {"build bom.dvxproj --stub stub.exe -o Case.exe -q", 0, "", "s0=Caf\xE9 Setup\x01"},
      {"build utf16le.dvxproj --stub stub.exe -o Case.exe -q", 0, "", "s0=Caf\xE9 Setup\x01"},
      {"build utf16be.dvxproj --stub stub.exe -o Case.exe -q", 0, "", "s0=Caf\xE9 Setup\x01"},
      {"build russian.dvxproj --stub stub.exe -o Case.exe -q", 0, "", "s0=\xCF\xF0\xE8\x01"},
      {"build nobom16.dvxproj --stub stub.exe -o Case.exe", 2,
       "dunvex-pack: nobom16.dvxproj: the file looks like UTF-16 without a byte-order mark"},
      {"build check.dvxproj --stub stub.exe -o Case.exe", 2,
       "dunvex-pack: check.dvxproj: line 7: s0 holds \"\xE2\x9C\x93\" (U+2713), which code page 1252 cannot "
       "hold "
       "(the code page of Charset = 0 in [language English]"},
      {"build latin1.dvxproj --stub stub.exe -o Case.exe", 2,
       "dunvex-pack: latin1.dvxproj: line 6: s0 is not UTF-8 text: save the project as UTF-8"},
      {"build cyrillic-exe.dvxproj --stub stub.exe -o Case.exe", 2,
       "line 9: AgentExeName holds \"\xD0\x9F\" (U+041F), which code page 1252 cannot hold (the package's "
       "code_page = 1252"},
      // One version.
      {"build stale/app.dvxproj --stub stub.exe -o Case.exe", 2,
       "App.original says VersionOriginal=1, but this is release 2 ([publish] version)"},
      {"build original.dvxproj --stub stub.exe -o Case.exe -q", 0, "",
       "[OriginalSetup]\r\nVersionOriginal=2\r\nProbeSecondsInterval=0\r\n\r\n[UnInstall]\r\nStartUpLink="
       "Example.lnk"
       "\r\n\r\n[AutoUpdate]\r\ns16=<B>PROG_NAME</B> is up to date.\r\n"},
      {"info Case.exe", 0, "release version: 2\n"},
      {"info Case.exe", 0, "pauses: specified (the setup's usual pauses)\n"},
      {"build v2.dvxproj --stub stub.exe -o V1.exe -q -D publish.version=1", 0, ""},
      {"publish v2.dvxproj --setup V1.exe -o web", 2,
       "dunvex-pack: v2.dvxproj: line 11: the setup V1.exe is release 1, not version 2 as [publish] version "
       "says"},
      {"publish v2.dvxproj --setup V1.exe -o web --set publish.version=1", 0, "published version 1 ("},
      // Output safety.
      {"build good.dvxproj --stub stub.exe --output stub.exe", 1,
       "dunvex-pack: the output stub.exe is the input stub.exe: the builder never writes over what it reads"},
      {"build good.dvxproj --stub stub.exe --output ./good.dvxproj", 1, "is the input good.dvxproj"},
      {"build good.dvxproj --stub stub.exe --output app/Setup.exe", 1,
       "the output app/Setup.exe lies in the files folder"},
      {"build good.dvxproj --stub stub.exe --output Readonly.exe", 3,
       "dunvex-pack: cannot write Readonly.exe: the file is read-only, and the builder never replaces a "
       "read-only "
       "file"},
      {"publish v2.dvxproj --setup V1.exe -o . -D publish.version=1 -D agent.InfoFileName=v2.dvxproj", 1,
       "is the input v2.dvxproj"},
      {"build good.dvxproj --stub stub.exe --output new/folder/Setup.exe -q", 0, ""},
      // Settings from the command line.
      {"build good.dvxproj --stub stub.exe -o Case.exe -q -D \"language English.s0=Hola\"", 0, "",
       "s0=Hola\x01"},
      {"build good.dvxproj --stub stub.exe -o Case.exe -q --set package.compression=stored", 0, "",
       "Engine.exe*"},
      {"build good.dvxproj --stub stub.exe -o Case.exe -q --set package.pauses=none", 0, ""},
      {"info Case.exe", 0, "pauses: none (the setup starts at once"},
      {"build good.dvxproj --stub stub.exe -o Case.exe -D package.pauses=few", 2,
       "package.pauses=few: bad value for pauses: few (valid: specified (the setup's usual pauses) or none"},
      {"build good.dvxproj --stub stub.exe -o Case.exe -D package.level=12", 2,
       "dunvex-pack: good.dvxproj: package.level=12: bad value for level: 12 (valid: a whole number from 0 "
       "to 9)"},
      {"build bom.dvxproj --stub stub.exe -o Case.exe -D package.compression=xz", 2,
       "line 4: (set by package.compression=xz) bad value for compression: xz (valid: zlib, lzma or stored)"},
      {"build good.dvxproj --stub stub.exe -o Case.exe -D level=3", 1,
       "dunvex-pack: -D and --set take section.key=value, e.g. -D publish.version=3, not level=3"},
      {"build good.dvxproj --stub stub.exe -o Case.exe -D bogus.key=1", 2,
       "bogus.key=1: unknown section [bogus]"},
      // Messages that name the key and the nearest valid one.
      {"build typo.dvxproj --stub stub.exe -o Case.exe", 2,
       "line 3: unknown key levle in [package] (did you mean level? valid: "},
      // An agent that cannot work.
      {"build noagent.dvxproj --stub stub.exe -o Case.exe -q", 0,
       "dunvex-pack: warning: noagent.dvxproj: line 5: create_agent = yes, but there is no [agent] section"},
      {"build urlonly.dvxproj --stub stub.exe -o Case.exe -q", 0,
       "warning: urlonly.dvxproj: line 6: [agent] has no ProductToken: the agent refuses every update"},
      {"build urlonly.dvxproj --stub stub.exe -o Case.exe -q", 0,
       "warning: urlonly.dvxproj: line 7: UpdateURL is plain http:// and the agents carry no release keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Case.exe is removed before each build, so an in_setup check reads only this build's output.
    // Info cases keep the Case.exe of the build before them.
    if (std::string_view(c.arguments).starts_with("build")) fs::remove(root_ / "Case.exe");
    const Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    // The message may sit on either stream, as in MessagesAndExitCodes.
    EXPECT_NE((run.err + run.out).find(c.text), std::string::npos) << run.err << run.out;
    if (!c.in_setup.empty()) {
      EXPECT_NE(ReadFile("Case.exe").find(c.in_setup), std::string::npos);
    }
  }
  // Aiming the output at the stub must have left the stub unwritten.
  EXPECT_EQ(ReadFile("stub.exe").substr(0, 2), "MZ") << "the stub is as it was";
  EXPECT_EQ(ReadFile("Readonly.exe"), "keep me");
  // The refused build must also have kept the file read-only.
  EXPECT_EQ(fs::status(root_ / "Readonly.exe").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_TRUE(fs::exists(root_ / "new" / "folder" / "Setup.exe")) << "a missing output folder is made";
  // The publish refused for writing over v2.dvxproj must leave no temporary file beside it.
  EXPECT_FALSE(fs::exists(root_ / "v2.dvxproj.dunvex-tmp"));
}
