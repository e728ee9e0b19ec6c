// Names and command lines of the agent's copy, and its settings files.
#include "agent/x_copy_text.h"

#include <gtest/gtest.h>

#include "agent/agent_paths.h"

namespace {

TEST(XCopyText, ClassNameAndCommandLine) {
  EXPECT_EQ(XAgentWindowClassName("MyAgent.exe"), ".AutoUpdate.X_MyAgent");
  const std::string x = XCopyPath("C:\\Program Files\\App\\MyAgent.exe");
  EXPECT_EQ(x, "C:\\Program Files\\App\\X_MyAgent.exe");
  EXPECT_EQ(XCopyCommandLine(x, "|a|b|", "30"), x + " /TRANSIENTx=|a|b| /SleepX=30");
  EXPECT_EQ(XCopyCommandLine(x, "", "30"), x + " /SleepX=30");
  EXPECT_EQ(XCopyCommandLine(x, "", ""), x);
}

TEST(AgentPaths, SettingsFilesBesideTheProgram) {
  EXPECT_EQ(OriginalIniFile("C:\\App\\", "Info.v1.txt"), "C:\\App\\Info.original");
  EXPECT_EQ(OriginalIniFile("C:\\App\\", "Prog.Setup.info"), "C:\\App\\Prog.original");
  EXPECT_EQ(InfoIniFile("C:\\App\\", "Prog.Setup.info"), "C:\\App\\Prog.Setup.info");
  // A path in a name from the package or the server never leaves the folder.
  EXPECT_EQ(InfoIniFile("C:\\App\\", "..\\..\\Windows\\win.ini"), "C:\\App\\win.ini");
  EXPECT_EQ(ProgramFolderFile("C:\\App\\", "http://x/y/Setup2.exe"), "C:\\App\\Setup2.exe");
  EXPECT_EQ(ProgramFolderFile("C:\\App\\", ""), "");
}

}  // namespace
