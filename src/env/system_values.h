// What the placeholder expansion asks the system: names, folders, the local
// date and time with the locale's texts, and the full-path expansion. The
// Win32 layer (system_values_win32.h) answers from the real system; tests
// answer with fixed values.
#pragma once

#include <string>

#include "util/path_ops.h"
#include "util/text_format.h"

enum class SystemName {
  kLoggedOnUser,
  kRegisteredOwner,
  kRegisteredOrganization,
  kComputer,
  kUserDomain,
};

// Every folder comes without a trailing backslash, except those read from
// the registry (start menu, program files, common files), which come as
// stored.
enum class SystemFolder {
  kWindows,
  kSystem,
  kSystem16,
  kStartMenu,
  kProgramFiles,
  kCommonFiles,
  kFonts,
  kProgram,  // the running executable's folder
  kOrigin,   // the folder the setup was started from
  kTemp,
  kUser,
  kUserAppData,
  kUserLocalAppData,
  kMyDocuments,
  kUserStartMenu,
  kUserStartProgramMenu,
  kUserDesktop,
  kDocumentsAndSettings,
  kAllUsers,
  kAllUsersAppData,
  kAllUsersDocuments,
  kAllUsersStartMenu,
  kAllUsersStartProgramMenu,
  kAllUsersDesktop,
};

// The local date and time, with the user's locale's name of its month and
// its date and time separators.
struct LocalDateTime {
  DateTimeParts parts;
  std::string month_name;
  char date_separator = '/';
  char time_separator = ':';
};

class SystemValues {
 public:
  virtual ~SystemValues() = default;
  // Empty when the system cannot tell.
  virtual std::string Name(SystemName which) = 0;
  virtual std::string Folder(SystemFolder which) = 0;
  virtual LocalDateTime Now() = 0;
  // The path made full against the current folder, with "." and ".." parts
  // resolved; the path itself when the system cannot expand it.
  virtual std::string FullPath(const std::string& path) = 0;
  // Which bytes open a double-byte character of the code page in use.
  virtual LeadBytePredicate LeadBytes() { return NeverLeadByte; }
};
