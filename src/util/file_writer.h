// Writing a file through a handle kept open: downloads, extraction and the
// whole-file writers all go through it, so that every writer shares one way
// of creating, appending, dating and failing.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/win32_handle.h"

class FileWriter {
 public:
  enum class Mode {
    kAppend,          // open the file, creating it when missing, and write at its end
    kCreate,          // create the file, replacing one that is there
    kCreateNew,       // create the file; fails when any file or link of that name is there
    kAppendExisting,  // open a file that is there and write at its end; fails when it is missing
    // Open a plain file that is there and write at its end; fails for a
    // link or junction (opened itself, never followed) and for a file with
    // more than one name, whose bytes would land under another name too.
    kAppendPlain,
  };

  FileWriter() = default;
  // Others may read the file while it is written; with `share_write` they
  // may write too. The wide form takes a name in UTF-16, whatever the
  // system's ANSI code page.
  FileWriter(const std::string& path, Mode mode, bool share_write = false);
  FileWriter(const std::u16string& path, Mode mode, bool share_write = false);

  bool IsOpen() const { return file_.Valid(); }
  // The file was there before this writer opened it.
  bool Existed() const { return existed_; }
  // True when every byte was written; large writes go in pieces.
  bool Append(const void* data, size_t size);
  bool Append(const std::string& text) { return Append(text.data(), text.size()); }
  // The file's identity on its volume (serial number and file index) as
  // text; empty when the system cannot tell it. Under Wine a link to a file
  // shows the file it leads to, so a link planted at a known name is told
  // from the file that was there by this identity.
  std::string Identity() const;
  // Sets the last-write time (a packed DOS date and time; 0 leaves it).
  bool SetDosDate(uint32_t dos_date);
  void Close() { file_.Reset(); }
  HANDLE Handle() const { return file_.Get(); }

 private:
  // Takes the handle CreateFile returned for `mode`.
  void Opened(HANDLE file, Mode mode);

  FileHandle file_;
  bool existed_ = false;
};
