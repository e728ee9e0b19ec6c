// The stub's own modal message box ("DMsgBox") and its wrappers. Texts are in
// the rich-text tag language; results are the Win32 button codes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/message_box_rules.h"

// Mode: one of MsgBoxModes, or the parent window's handle.
using MsgBoxMode = uintptr_t;

// A button at the left of the box's strip that opens an address (a page of
// release notes) with the shell and leaves the box open; none without an
// address.
struct MsgBoxLink {
  std::string caption;
  std::string url;
};

int ShowMessageBox(HWND parent, const std::string& text, const std::string& title,
                   const std::string& captions, uint32_t style, const MsgBoxLink& link = {});
int MsgBoxEx(MsgBoxMode mode, const std::string& text, const std::string& title, const std::string& captions,
             int charset, uint32_t style, const MsgBoxLink& link = {});
void MsgError(MsgBoxMode mode, const std::string& text, const std::string& title = "",
              const std::string& captions = "", int charset = 1);
void MsgAttention(MsgBoxMode mode, const std::string& text, const std::string& title = "",
                  const std::string& captions = "", int charset = 1, const MsgBoxLink& link = {});
bool MsgConfirm(MsgBoxMode mode, const std::string& text, const std::string& title = "",
                const std::string& captions = "", int charset = 1, const MsgBoxLink& link = {});
bool MsgConfirmOk(MsgBoxMode mode, const std::string& text, const std::string& title = "",
                  const std::string& captions = "", int charset = 1);
void SetMsgBoxFont(const std::string& face, int size, int charset);
