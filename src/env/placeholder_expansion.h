// Expansion of the placeholders in the paths an installation's settings give
// to the update agent ("<InstallDir>App.exe", "<WinSysDir>", "<Date=6>" ...):
// known placeholders become their values, folders are joined to what follows
// them with a backslash, placeholders without a value here are removed, and
// relative parts are made full. Pure: every value of the system comes through
// SystemValues.
#pragma once

#include <string>
#include <string_view>

#include "env/system_values.h"

class PlaceholderExpansion {
 public:
  explicit PlaceholderExpansion(SystemValues& system) : system_(system) {}

  // The installation's target, shared and auxiliary folders, kept as given
  // (a trailing backslash is neither added nor removed). All three start
  // empty.
  void SetBaseFolders(std::string install, std::string common, std::string auxiliary);

  // The text with its placeholders expanded. Placeholder names match
  // ignoring ASCII case. Every folder of the system is asked for whenever the
  // text holds a "<", whether or not its placeholder occurs, in a fixed
  // order; asking may make the shell create the user's folders.
  std::string ExpandPlaceholders(std::string_view text);

 private:
  void ExpandDate(std::string& text);
  void ExpandNames(std::string& text);
  void ExpandFolders(std::string& text, const std::string& before_folders);
  std::string Folder(SystemFolder which) { return system_.Folder(which); }
  std::string FullPaths(const std::string& text);
  std::string FullPathItems(const std::string& list);

  SystemValues& system_;
  std::string install_;
  std::string common_;
  std::string auxiliary_;
};
