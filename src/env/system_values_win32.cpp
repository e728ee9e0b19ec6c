// Win32 answers for the placeholder expansion.
#include "env/system_values_win32.h"

#include "util/files.h"
#include "util/system_info.h"

namespace {

// Indexed by month minus one, so the order must run from the first month to the twelfth.
constexpr LCTYPE kMonthNames[] = {
    LOCALE_SMONTHNAME1, LOCALE_SMONTHNAME2,  LOCALE_SMONTHNAME3,  LOCALE_SMONTHNAME4,
    LOCALE_SMONTHNAME5, LOCALE_SMONTHNAME6,  LOCALE_SMONTHNAME7,  LOCALE_SMONTHNAME8,
    LOCALE_SMONTHNAME9, LOCALE_SMONTHNAME10, LOCALE_SMONTHNAME11, LOCALE_SMONTHNAME12,
};

// The month's full name in the user's locale; empty when the locale does not
// tell.
std::string MonthName(int month) {
  // This check guards the table index: a month outside 1 to 12 gives an empty name rather than
  // reading past kMonthNames.
  if (month < 1 || month > 12) return {};
  char name[80] = {};
  // GetLocaleInfoA returns 0 when it fails, including when the name does not fit the 80-byte
  // buffer, and that falls through to the empty result.
  const int length = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, kMonthNames[month - 1], name, sizeof name);
  // The length counts the terminating zero.
  return length > 1 ? std::string(name, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace

// Each SystemName maps to one system helper; whatever empty answer a helper gives is passed on
// unchanged.
std::string SystemValuesWin32::Name(SystemName which) {
  switch (which) {
    case SystemName::kLoggedOnUser:
      return UserName();
    case SystemName::kRegisteredOwner:
      return RegisteredOwner();
    case SystemName::kRegisteredOrganization:
      return RegisteredOrganization();
    case SystemName::kComputer:
      return ComputerName();
    case SystemName::kUserDomain:
      return UserDomain();
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return {};
}

// Some folders come from the free helpers, and the rest come from folders_, which is built over
// this object's own sources_.
std::string SystemValuesWin32::Folder(SystemFolder which) {
  switch (which) {
    case SystemFolder::kWindows:
      return WindowsDir(false);
    case SystemFolder::kSystem:
      return SystemDir(false);
    case SystemFolder::kSystem16:
      return folders_.System16Dir();
    case SystemFolder::kStartMenu:
      return folders_.StartMenuDir();
    case SystemFolder::kProgramFiles:
      return folders_.ProgramFilesDir();
    case SystemFolder::kCommonFiles:
      return folders_.CommonFilesDir();
    case SystemFolder::kFonts:
      return folders_.FontDir();
    case SystemFolder::kProgram:
      return ProgramDir(false);
    case SystemFolder::kOrigin:
      return OriginDir();
    case SystemFolder::kTemp:
      return TempDir(false);
    case SystemFolder::kUser:
      return folders_.UserDir(false);
    case SystemFolder::kUserAppData:
      return folders_.UserAppDataDir(false);
    case SystemFolder::kUserLocalAppData:
      return folders_.UserLocalAppDataDir(false);
    case SystemFolder::kMyDocuments:
      return folders_.MyDocumentsDir(false);
    case SystemFolder::kUserStartMenu:
      return folders_.UserStartMenuDir(false);
    case SystemFolder::kUserStartProgramMenu:
      return folders_.UserStartProgramMenuDir(false);
    case SystemFolder::kUserDesktop:
      return folders_.UserDesktopDir(false);
    case SystemFolder::kDocumentsAndSettings:
      return folders_.DocumentsAndSettingsDir(false);
    case SystemFolder::kAllUsers:
      return folders_.AllUsersDir(false);
    case SystemFolder::kAllUsersAppData:
      return folders_.AllUsersAppDataDir(false);
    case SystemFolder::kAllUsersDocuments:
      return folders_.AllUsersDocumentsDir(false);
    case SystemFolder::kAllUsersStartMenu:
      return folders_.AllUsersStartMenuDir(false);
    case SystemFolder::kAllUsersStartProgramMenu:
      return folders_.AllUsersStartProgramMenuDir(false);
    case SystemFolder::kAllUsersDesktop:
      return folders_.AllUsersDesktopDir(false);
  }
  return {};
}

// month_name is empty when the month is out of range or the locale gives no name.
LocalDateTime SystemValuesWin32::Now() {
  LocalDateTime now;
  now.parts = NowDateTimeParts();
  now.month_name = MonthName(now.parts.month);
  // The separators are read again on every call, so a change of locale shows up at the next Now().
  const DateTimeSeparators separators = LocaleDateTimeSeparators();
  now.date_separator = separators.date;
  now.time_separator = separators.time;
  return now;
}

std::string SystemValuesWin32::FullPath(const std::string& path) {
  // Paths longer than MAX_PATH come back whole in a buffer of the size the
  // first call asks for; the path may grow between calls (another thread
  // changing the current folder), so a few rounds are allowed.
  std::string buffer(MAX_PATH, '\0');
  // Example: with MAX_PATH 260 and a result of 300 characters, the first call returns 301
  // (terminator included) and the buffer grows to 301. The second call returns 300, and the buffer
  // is cut to 300.
  for (int round = 0; round < 4; ++round) {
    const DWORD length =
        ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // Zero means the system could not expand the path, so the input is returned unchanged.
    if (length == 0) break;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    // Here length is the size the system asks for, terminator included, so the next round's buffer
    // fits the path as it stood then.
    buffer.resize(length);
  }
  return path;
}

// Overrides the base default, under which no byte opens a double-byte character.
LeadBytePredicate SystemValuesWin32::LeadBytes() { return IsSystemLeadByte; }
