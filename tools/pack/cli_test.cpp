// The dunvex-pack program as a publisher runs it: help for every command,
// the version, messages on standard error and the documented exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pack_test_folder.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class Cli : public fixture::PackTestFolder {
 protected:
  void SetUp() override {
    PackTestFolder::SetUp();
    fs::create_directories(root_ / "app");
    WriteFile("app/Engine.exe", "engine");
    WriteFile("good.dvxproj",
              "[package]\nfiles = app\nengine = Engine.exe\n[language English]\ns0 = Title\n");
  }

  // Runs dunvex-pack in the test folder.
  Outcome Pack(const std::string& arguments) const {
    const std::string command =
        "cd '" + root_.string() + "' && '" DUNVEX_PACK_PROGRAM "' " + arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile("out.txt"), ReadFile("err.txt")};
  }
};

}  // namespace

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
  for (const auto& c : cases) {
    const Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.code, 0) << c.arguments;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.arguments << ":\n" << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
}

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
      {"build good.dvxproj --stub stub.exe -o out/Setup.exe", 3,
       "dunvex-pack: cannot create out/Setup.exe: No such file or directory (the folder out does not "
       "exist)\n"},
      {"info missing.exe", 2, "missing.exe: cannot open: No such file or directory"},
      {"info stub.exe", 2, "no package: the trailer has no magic value"},
  };
  for (const auto& c : cases) {
    const Outcome run = Pack(c.arguments);
    EXPECT_EQ(run.code, c.code) << c.arguments;
    EXPECT_NE((run.err + run.out).find(c.error), std::string::npos) << c.arguments << ":\n"
                                                                    << run.err << run.out;
  }
}

// Every command reads its options with the one reader: the same messages
// for a missing value, an unknown option (with the nearest one), a bad
// number, and the usage exit code.
TEST_F(Cli, OptionErrorsOfEveryCommand) {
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
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << c.arguments << ":\n" << run.err;
    EXPECT_NE(run.err.find("\nMore: dunvex-pack help\n"), std::string::npos) << "the usage follows";
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // A value may also be joined with "=".
  const Outcome joined = Pack("build good.dvxproj --stub=stub.exe --output=Setup.exe --quiet");
  EXPECT_EQ(joined.code, 0) << joined.err;
  EXPECT_TRUE(fs::exists(root_ / "Setup.exe"));
}

TEST_F(Cli, BuildSummaryWarningsAndADamagedSetup) {
  WriteFile("nolang.dvxproj", "[package]\nfiles = app\nengine = Engine.exe\n");
  const Outcome built = Pack("build nolang.dvxproj --stub stub.exe --output Setup.exe");
  EXPECT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(
      built.err,
      "dunvex-pack: warning: nolang.dvxproj: no [language NAME] section: the setup shows the stub's built-in "
      "English texts (its title \"Dunvex Installation Suite\")\n");
  EXPECT_NE(built.out.find("files:    1 file, 6 bytes\n"), std::string::npos) << built.out;
  EXPECT_NE(built.out.find("output:   Setup.exe, "), std::string::npos) << built.out;
  EXPECT_TRUE(Pack("build nolang.dvxproj --stub stub.exe --output Quiet.exe --quiet").out.empty());
  EXPECT_EQ(ReadFile("Setup.exe"), ReadFile("Quiet.exe")) << "the same inputs give the same bytes";

  const Outcome info = Pack("info Setup.exe");
  EXPECT_EQ(info.code, 0) << info.out;
  fs::resize_file(root_ / "Setup.exe", fs::file_size(root_ / "Setup.exe") - 10);
  const Outcome cut = Pack("info Setup.exe");
  EXPECT_EQ(cut.code, 4);
  EXPECT_NE(cut.out.find("DAMAGED: the file is cut short"), std::string::npos) << cut.out;
}

TEST_F(Cli, PublishAndCheckThePublication) {
  WriteFile(
      "app.dvxproj",
      "[package]\nfiles = app\nengine = Engine.exe\n[language English]\ns0 = Title\n"
      "[agent]\nUpdateURL = http://example.test/u\nInfoFileName = App.info\nAgentExeName = Agent.exe\n"
      "ProductToken = token\n"
      "[publish]\nversion = 2\nshutdown = close\nrunning_process = <InstallDir>App.exe\nrestart = yes\n");
  ASSERT_EQ(Pack("build app.dvxproj --stub stub.exe --output Setup.exe --quiet").code, 0);
  const Outcome published = Pack("publish app.dvxproj --setup Setup.exe --output web");
  EXPECT_EQ(published.code, 0) << published.err;
  EXPECT_NE(published.out.find("published version 2 ("), std::string::npos) << published.out;
  EXPECT_NE(published.out.find("  Setup.exe  "), std::string::npos) << published.out;
  EXPECT_NE(published.out.find("  App.info  "), std::string::npos) << published.out;

  WriteFile("v1.original", "[OriginalSetup]\r\nVersionOriginal=1\r\n");
  WriteFile("v2.original", "[OriginalSetup]\r\nVersionOriginal=2\r\n");
  const Outcome due = Pack("info web/App.info --original v1.original --agent Setup.exe");
  EXPECT_EQ(due.code, 0) << due.out << due.err;
  for (const char* line : {"  ShutDownMethod = Using WM_CLOSE\n", "GetOkToPerformAU = 6 - OK\n",
                           "the agent downloads and runs the update\n"})
    EXPECT_NE(due.out.find(line), std::string::npos) << due.out;
  const Outcome current = Pack("info web/App.info --original v2.original");
  EXPECT_EQ(current.code, 4) << current.out;
  EXPECT_NE(current.out.find("GetOkToPerformAU = 3 - New version is not higher then old version"),
            std::string::npos)
      << current.out;
  EXPECT_EQ(Pack("info Setup.exe --original v1.original").code, 1);
}
