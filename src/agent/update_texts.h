// The texts of an update: the prompts and notices composed from the agent's
// message texts, and the shut-down methods the INFO file can name. Pure.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The values of ShutDownMethod; any other value (also an empty one) stops
// nothing but still waits for the program to end.
inline constexpr std::string_view kShutDownByMessageBox = "Issue a Message Box";
inline constexpr std::string_view kShutDownByClose = "Using WM_CLOSE";
inline constexpr std::string_view kShutDownByQuit = "Using WM_QUIT";
inline constexpr std::string_view kShutDownByTerminate = "Using Terminate Process";
inline constexpr std::string_view kShutDownNone = "Don't Shut Down";

// The keys of the update's texts: s11 to s20.
inline constexpr int kFirstUpdateText = 11;
inline constexpr int kLastUpdateText = 20;

// The texts s11 to s20 of the settings file. Every PROG_NAME in a composed
// text becomes the program name, except in s17 (appended after the
// replacement) and in the close request (the running program's file name).
// The release's notes, when it has any, follow the download, install and
// finish texts (before the restart question), as the publisher wrote them.
class UpdateTexts {
 public:
  void Set(int key, std::string text);
  // The notes as a box shows them (release_notes.h).
  void SetNotes(std::string notes) { notes_ = std::move(notes); }

  // s11 + (s13 or s12); forced: s11 + (s19 or s18).
  std::string DownloadText(bool forced, bool install_confirmation, std::string_view program_name) const;
  // s14; forced: s20.
  std::string InstallText(bool forced, std::string_view program_name) const;
  // s15 with the file name of the running program.
  std::string CloseRequest(std::string_view program_file_name) const;
  // s16, and with the restart question s17 after it.
  std::string FinishText(bool restart_question, std::string_view program_name) const;

 private:
  const std::string& Text(int key) const;

  std::array<std::string, kLastUpdateText - kFirstUpdateText + 1> texts_;
  std::string notes_;
};
