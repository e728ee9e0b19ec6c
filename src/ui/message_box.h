// The stub's own modal message box ("DMsgBox") and its wrappers. Texts are in
// the rich-text tag language; results are the Win32 button codes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/message_box_rules.h"

// Mode: one of MsgBoxModes, or the parent window's handle.
using MsgBoxMode = uintptr_t;

int ShowMessageBox(HWND parent, const std::string& text, const std::string& title,
                   const std::string& captions, uint32_t style);
int MsgBoxEx(MsgBoxMode mode, const std::string& text, const std::string& title, const std::string& captions,
             int charset, uint32_t style);
void MsgError(MsgBoxMode mode, const std::string& text, const std::string& title = "",
              const std::string& captions = "", int charset = 1);
void MsgAttention(MsgBoxMode mode, const std::string& text, const std::string& title = "",
                  const std::string& captions = "", int charset = 1);
bool MsgConfirm(MsgBoxMode mode, const std::string& text, const std::string& title = "",
                const std::string& captions = "", int charset = 1);
bool MsgConfirmOk(MsgBoxMode mode, const std::string& text, const std::string& title = "",
                  const std::string& captions = "", int charset = 1);
void SetMsgBoxFont(const std::string& face, int size, int charset);
