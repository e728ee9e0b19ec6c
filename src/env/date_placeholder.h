// The texts of the date placeholder, "<Date=" + letter + ">": the letter
// picks a pattern of the local date and time or the day count since 2000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "env/system_values.h"

// The whole days between 1 January 2000 00:00 and the moment, either way
// (the absolute difference, truncated).
int64_t DaysFrom2000(const DateTimeParts& when);

// The text for the letter: "#" dd/mmmm/yyyy with the month's name, "0" the
// day count, "1" dd-mm-yy, "2" mm-dd-yy, "3" yy-mm-dd, "4" dd-mm-yyyy,
// "5" mm-dd-yyyy, "6" yyyy-mm-dd, "7" yyyy-mm-dd hh:nn:ss. "/" is the
// locale's date separator and ":" its time separator. nullopt for any other
// letter.
std::optional<std::string> DatePlaceholderText(char letter, const LocalDateTime& now);
