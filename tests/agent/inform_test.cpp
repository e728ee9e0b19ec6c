// Inform mode end to end under Wine: a real agent fetches the publisher's
// INFORM file from the private nginx and shows its notice. The test plays the
// user of the notice with window messages, and a URL scheme registered for
// the run (its handler records how it was started) shows which address the
// agent had the shell open.
#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <tuple>

#include "agent/perform_inform.h"
#include "agent/process_analyser.h"
#include "agent_fixture.h"
#include "box_driver.h"
#include "package/file_info.h"
#include "scramble_encode.h"

namespace {

using namespace agent_test;

constexpr char kNoticeClass[] = "DRichEditBox";
constexpr char kInformName[] = "Inform.txt";
constexpr char kInformEnd[] = "PerformAutoInform() - END ";
constexpr char kSchemeKey[] = "Software\\Classes\\dunvextest";
constexpr char kRtfBody[] = "{\\rtf1\\ansi {\\b Version 2} is here.\\par Get it from our download page.}";

// What a notice showed, read from outside while it was open.
struct NoticeSeen {
  std::string caption;
  std::string text;
  std::string button;  // its caption; empty without a button
  LONG width = 0;
  LONG height = 0;
  HWND owner = nullptr;
};

// The text of a window of another process (WM_GETTEXT carries it across).
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  ::SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 5000, &length);
  std::string text(length + 1, '\0');
  DWORD_PTR got = 0;
  ::SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_BLOCK,
                        5000, &got);
  text.resize(std::min<size_t>(got, length));
  return text;
}

HWND VisibleNotice() {
  const HWND notice = ::FindWindowA(kNoticeClass, nullptr);
  return notice != nullptr && ::IsWindowVisible(notice) ? notice : nullptr;
}

NoticeSeen ReadNotice(HWND notice) {
  // The window is visible before its children exist; a sent message is
  // answered once its loop runs.
  ::SendMessageTimeoutA(notice, WM_NULL, 0, 0, SMTO_BLOCK, 5000, nullptr);
  NoticeSeen seen;
  seen.caption = TextOf(notice);
  seen.text = TextOf(::FindWindowExA(notice, nullptr, "RICHEDIT", nullptr));
  if (HWND button = ::FindWindowExA(notice, nullptr, "Button", nullptr)) seen.button = TextOf(button);
  RECT rect{};
  ::GetWindowRect(notice, &rect);
  seen.width = rect.right - rect.left;
  seen.height = rect.bottom - rect.top;
  seen.owner = ::GetWindow(notice, GW_OWNER);
  return seen;
}

// An INFORM record: the token in its stored form in field 1, the body after
// the fourth separator.
std::string InformRecord(const std::string& stored_token, const std::string& body) {
  return "Example App|" + stored_token + "|2.0|2024|" + body;
}

class InformAgent : public AgentInstallation {
 protected:
  void SetUp() override {
    AgentInstallation::SetUp();
    record_ = root_ / "shell opened.txt";
    RegisterScheme();
  }
  void TearDown() override {
    ::RegDeleteTreeA(SchemeRoot(), kSchemeKey);
    AgentInstallation::TearDown();
  }

  // A URL scheme belongs in the user's classes on Windows; Wine 8 does not
  // look there when the shell opens an address, only in the machine's (the
  // test prefix's own).
  static HKEY SchemeRoot() {
    const bool wine = ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  }
  void RegisterScheme() const {
    const std::string recorder = fixture::BuildDir() + "\\bin\\url_recorder\\url_recorder.exe";
    const std::string command = "\"" + recorder + "\" \"" + record_.string() + "\" \"%1\"";
    const std::string key = kSchemeKey;
    for (const auto& [path, name, value] :
         {std::tuple<std::string, const char*, std::string>{key, nullptr, "URL:dunvextest Protocol"},
          {key, "URL Protocol", ""},
          {key + "\\shell\\open\\command", nullptr, command}}) {
      HKEY handle = nullptr;
      ASSERT_EQ(::RegCreateKeyExA(SchemeRoot(), path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                  nullptr),
                ERROR_SUCCESS);
      ::RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
      ::RegCloseKey(handle);
    }
  }
  // What the shell was asked to open, one recorded command line a line;
  // waits for the first when `expected`.
  std::string ShellOpened(bool expected) const {
    WaitFor([&] { return !ReadAll(record_).empty(); }, expected ? 15000 : 1000);
    return ReadAll(record_);
  }

  void Install() {
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    SetOriginal("OriginalSetup", "ProbeSecondsInterval", "-1");
    InstallAgent();
    stored_token_ = TGFileInfo(Agent().string()).ProductToken(false);
  }
  void StartCopy(const std::string& arguments = "") {
    EXPECT_EQ(StartPlainAgent(arguments), 0);
    ASSERT_TRUE(WaitForAgentWindow());
  }
  // The INFORM file as served, and an INFO file that announces version 2
  // under `stamp` in inform mode, with `name` as the INFORM file's name.
  void ServeInform(const std::string& content, const std::string& address, int stamp,
                   const std::string& name = kInformName) const {
    web::WriteAll(served_ / kInformName, content);
    ServeInfo("[NewSetup]\r\nVersionNew=2\r\nStamp=" + std::to_string(stamp) +
              "\r\nDownloadURL_UPDATE=" + web::Url("/" + name_) + "\r\n[General]\r\nAutoInform=1\r\n" +
              "[AutoInform]\r\nNameOfInformFile=" + name +
              "\r\nSizeOfInformFile=" + std::to_string(content.size()) + "\r\nDownloadURL_INFORM=" + address +
              "\r\nAutoInformW=420\r\nAutoInformH=330\r\n");
  }

  // One check asked for through the agent's window; `act` plays the user of
  // the notice it shows. What the notice showed, or nothing when none came.
  std::optional<NoticeSeen> CheckWithNotice(const std::function<void(HWND notice, HWND button)>& act) {
    const size_t ended = web::CountOf(LogText(), kInformEnd);
    Command(31);
    HWND notice = nullptr;
    WaitFor(
        [&] {
          notice = VisibleNotice();
          return notice != nullptr || web::CountOf(LogText(), kInformEnd) > ended;
        },
        30000);
    std::optional<NoticeSeen> seen;
    if (notice != nullptr) {
      seen = ReadNotice(notice);
      act(notice, ::FindWindowExA(notice, nullptr, "Button", nullptr));
    }
    EXPECT_TRUE(WaitForLog(kInformEnd, ended + 1)) << LogText();
    return seen;
  }

  // TRUE or FALSE, as the last inform run logged it.
  std::string LastInformResult() const {
    const std::string log = LogText();
    const size_t at = log.rfind(kInformEnd);
    if (at == std::string::npos) return "none";
    const size_t from = at + std::string(kInformEnd).size();
    return log.substr(from, log.find_first_of("\r\n", from) - from);
  }

  fs::path record_;
  std::string stored_token_;
};

TEST_F(InformAgent, RtfNoticeWithItsDownloadButton) {
  Install();
  SetOriginal("AutoUpdate", "s34", "A new version of Example App");
  const std::string address = "dunvextest://example.test/download?v=2";
  ServeInform(EncodeScrambledText(InformRecord(stored_token_, kRtfBody), 77), address, 5);
  Listener listener;
  fixture::TraceCapture trace(root_ / "trace.txt");
  StartCopy(listener.Switch());
  LRESULT status = -1;
  const auto seen = CheckWithNotice([&](HWND, HWND button) {
    status = Command(7);
    ::PostMessageA(button, BM_CLICK, 0, 0);
  });
  ASSERT_TRUE(seen.has_value()) << LogText();
  EXPECT_EQ(seen->caption, "A new version of Example App");
  EXPECT_EQ(seen->button, "Download");
  EXPECT_NE(seen->text.find("Version 2 is here."), std::string::npos) << seen->text;
  EXPECT_EQ(seen->text.find("rtf1"), std::string::npos) << "the RTF document is read, not shown";
  EXPECT_EQ(seen->width, 420);
  EXPECT_EQ(seen->height, 330);
  EXPECT_EQ(seen->owner, AgentWindow());
  EXPECT_EQ(status, 2) << "the agent is busy with the INFORM file";

  const std::string opened = ShellOpened(true);
  EXPECT_NE(opened.find("\"" + address + "\""), std::string::npos) << opened;
  EXPECT_EQ(web::CountOf(opened, "\n"), 1u) << opened;
  EXPECT_EQ(VisibleNotice(), nullptr) << "the button closes the notice";
  EXPECT_EQ(LastInformResult(), "TRUE");
  EXPECT_EQ(OriginalValue("OriginalSetup", "VersionOriginal"), "2");

  const auto received = listener.Received();
  const auto at = [&](WPARAM w, LPARAM l) {
    return std::find(received.begin(), received.end(), std::make_pair(w, l)) - received.begin();
  };
  EXPECT_LT(at(40, 2), at(41, 1));
  EXPECT_LT(at(41, 1), at(41, 2));
  EXPECT_LT(at(41, 2), static_cast<ptrdiff_t>(received.size()));

  // Announced once: the next check, under a new stamp, finds nothing newer.
  ServeInform(EncodeScrambledText(InformRecord(stored_token_, kRtfBody), 77), address, 6);
  Command(31);
  EXPECT_TRUE(WaitForLog("GetOkToPerformAU = 3 - New version is not higher then old version")) << LogText();
  EXPECT_EQ(web::CountOf(LogText(), "PerformAutoInform() - START"), 1u);
  Command(30, 0);
  EXPECT_TRUE(WaitForAgentGone());

  const std::string traced = trace.Stop();
  size_t from = 0;
  for (const char* step :
       {" ==== PerformShot-1 ====", " ==== PerformAutoInform-1 ====", " ==== PerformAutoInform-2 ====",
        " ==== PerformAutoInform-3 ====", " ==== PerformAutoInform-4 ====", " ==== PerformShot-2 ===="}) {
    const size_t found = traced.find(step, from);
    EXPECT_NE(found, std::string::npos) << step << " in order\n" << traced;
    if (found != std::string::npos) from = found;
  }
}

TEST_F(InformAgent, WhatTheInformFileHolds) {
  Install();
  StartCopy();
  std::mt19937 random(12);
  const std::string address = "dunvextest://example.test/page";
  const std::string with_separators = "Price: 10 | 20 | 30|see the page||end";
  // Where the name as given points, beside the program: not the fetched file.
  web::WriteAll(app_ / "notes" / kInformName, InformRecord(stored_token_, "Not the file that was fetched"));
  struct Case {
    const char* what;
    std::string content;  // the INFORM file served
    std::string name;     // as the INFO file gives it
    std::string address;
    std::string shown;  // the notice's text; empty: no notice
    bool shell;         // the shell is asked to open the address
    size_t error_boxes;
    bool announced;  // the result: the version counts as announced
  };
  const Case cases[] = {
      {"plain file, a body with separators, no address", InformRecord(stored_token_, with_separators),
       kInformName, "", with_separators, false, 0, true},
      {"an address without body", InformRecord(stored_token_, ""), kInformName, address, "", true, 0, true},
      {"neither body nor address", InformRecord(stored_token_, ""), kInformName, "", "", false, 0, false},
      {"another product's token",
       EncodeScrambledText(InformRecord(EncodeHeaderFieldRandom("another product", random), "Not ours"), 50),
       kInformName, address, "", false, 1, false},
      {"a path in the name", InformRecord(stored_token_, "The fetched notice"), "notes\\Inform.txt", "",
       "The fetched notice", false, 0, true},
      {"larger than a notice", InformRecord(stored_token_, std::string(kMaxInformBytes, 'x')), kInformName,
       address, "", false, 0, false},
  };
  int stamp = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetOriginal("OriginalSetup", "VersionOriginal", "1");
    fs::remove(app_ / kInformName);
    fs::remove(record_);
    ServeInform(c.content, c.address, ++stamp, c.name);
    fixture::BoxAnswerer boxes([](HWND box, const std::string&) { ::PostMessageA(box, WM_CLOSE, 0, 0); });
    const auto seen = CheckWithNotice([](HWND notice, HWND) {
      // Its Close command: the only way out of a notice without a button.
      ::PostMessageA(notice, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(seen.has_value(), !c.shown.empty());
    if (seen.has_value()) {
      EXPECT_EQ(seen->text, c.shown);
      EXPECT_EQ(seen->button, "");
    }
    const std::string opened = ShellOpened(c.shell);
    EXPECT_EQ(opened.find("\"" + c.address + "\"") != std::string::npos, c.shell) << opened;
    EXPECT_EQ(boxes.Texts().size(), c.error_boxes);
    for (const auto& text : boxes.Texts())
      EXPECT_NE(text.find("Vkz Hyyjgw Yzzyl!"), std::string::npos) << text;
    if (c.error_boxes > 0) {
      EXPECT_FALSE(fs::exists(app_ / kInformName)) << "the other product's file is deleted";
    }
    EXPECT_EQ(LastInformResult(), c.announced ? "TRUE" : "FALSE");
    EXPECT_EQ(OriginalValue("OriginalSetup", "VersionOriginal"), c.announced ? "2" : "1");
  }
  EXPECT_NE(LogText().find("ERROR: the INFORM file is larger than"), std::string::npos);
  Command(30, 0);
  EXPECT_TRUE(WaitForAgentGone());
}

// A quit request while the notice is open (the way a setup stops the running
// agent: WM_QUIT to its window) closes the notice and still ends the agent.
TEST_F(InformAgent, QuitRequestWhileTheNoticeIsOpen) {
  Install();
  ServeInform(InformRecord(stored_token_, "Version 2 is here."), "", 5);
  StartCopy();
  const auto seen = CheckWithNotice([&](HWND, HWND) { EXPECT_TRUE(QuitProcessWindow(XCopy().string())); });
  ASSERT_TRUE(seen.has_value()) << LogText();
  EXPECT_TRUE(WaitForAgentGone()) << LogText();
  EXPECT_EQ(VisibleNotice(), nullptr);
  EXPECT_EQ(LastInformResult(), "TRUE");
}

}  // namespace
