// Extraction on Windows (Wine): real files, dates, refused names, the
// next-disk prompt answered with key presses, and the agent copy on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "box_driver.h"
#include "extract_for_test.h"
#include "package/extract_package_win32.h"
#include "package/file_info.h"
#include "package/temp_folder.h"
#include "package_fixture.h"
#include "package_writer.h"
#include "unix_links.h"
#include "util/narrow.h"
#include "util/string_ops.h"
#include "util/system_text.h"
#include "util/win32_handle.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t DosDateOf(const fs::path& path) {
  HANDLE file =
      ::CreateFileA(path.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME utc{}, local{};
  ::GetFileTime(file, nullptr, nullptr, &utc);
  ::CloseHandle(file);
  ::FileTimeToLocalFileTime(&utc, &local);
  WORD date = 0, time = 0;
  ::FileTimeToDosDateTime(&local, &date, &time);
  return uint32_t(date) << 16 | time;
}

class ExtractOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() /
        ("dunvex-extract-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "files");
    const auto stub = fixture::FakeStub(2048);
    std::ofstream(root_ / "stub.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
  }
  void TearDown() override { fs::remove_all(root_); }

  void AddFile(const std::string& name, const std::string& content) {
    std::ofstream(root_ / "files" / name, std::ios::binary) << content;
  }
  std::vector<std::string> Build(pack::Project project, const std::string& output = "setup.exe") {
    pack::BuildRequest request;
    request.stub_path = (root_ / "stub.exe").string();
    request.files_folder = (root_ / "files").string();
    request.output_path = (root_ / output).string();
    request.project = project;
    const auto built = pack::BuildPackage(request);
    EXPECT_TRUE(built) << (built ? "" : built.error().message);
    const pack::BuildResult result = built ? *built : pack::BuildResult{};
    return result.parts;
  }
  ExtractPackageInput Input(const std::string& part1) {
    ExtractPackageInput input;
    input.part1_path = part1;
    input.target_folder = (root_ / "out" / "deeper").string();  // missing parents are created
    input.prompt_text = "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue";
    input.prompt_caption = "Attention";
    input.progress = [this](int event, uint32_t value) { progress_.push_back(event == 0 ? int(value) : -1); };
    return input;
  }
  fs::path WritePackage(const std::string& name, const fixture::Bytes& bytes) {
    const fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fs::path root_;
  std::vector<int> progress_;
};

}  // namespace

TEST_F(ExtractOnDisk, WritesFilesByteForByteWithTheirDates) {
  const std::string large = std::string(300000, 'a') + fixture::Noise(100000, 4);
  AddFile("large.bin", large);
  AddFile("empty.txt", "");
  AddFile("Engine.exe", "MZ engine");
  pack::Project project;
  project.entry_size = 150000;  // the large file takes three entries
  project.engine_arguments = "/X";
  const auto parts = Build(project);
  const auto in_package = fixture::ExtractForTest(parts[0]);

  const auto result = ExtractPackage(Input(parts[0]));
  EXPECT_TRUE(result.verdict);
  EXPECT_EQ(result.engine_command, "Engine.exe* /X");
  const fs::path out = root_ / "out" / "deeper";
  EXPECT_TRUE(ReadAll(out / "large.bin") == large);
  EXPECT_TRUE(fs::exists(out / "empty.txt"));
  EXPECT_EQ(fs::file_size(out / "empty.txt"), 0u);
  EXPECT_EQ(ReadAll(out / "Engine.exe"), "MZ engine");
  EXPECT_EQ(DosDateOf(out / "large.bin"), in_package.dates.at("large.bin"));
  // reset 0, reset to the file count, one step per file.
  EXPECT_EQ(progress_, (std::vector<int>{0, 3, -1, -1, -1}));
}

TEST_F(ExtractOnDisk, NamesThatLeaveTheFolderAreNotWritten) {
  const fs::path path = WritePackage(
      "hostile.exe", fixture::StoredEntriesPackage(
                         {{"..\\escaped.txt", "x"}, {"C:\\escaped.txt", "x"}, {"ok.txt", "fine"}}));

  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  const auto result = ExtractPackage(Input(path.string()));
  EXPECT_TRUE(result.verdict);
  EXPECT_EQ(ReadAll(root_ / "out" / "deeper" / "ok.txt"), "fine");
  EXPECT_FALSE(fs::exists(root_ / "out" / "escaped.txt"));
  EXPECT_FALSE(fs::exists("C:\\escaped.txt"));
}

// Device names in every disguise are refused: Windows (and Wine) open the
// device for them in any folder. The prefix's first serial port is pointed
// at a file for the test, so bytes sent to the port would show there; AUX is
// the same port.
TEST_F(ExtractOnDisk, DeviceNamesAreRefused) {
  const std::string dosdevices = fixture::UnixPath("C:\\").substr(0, fixture::UnixPath("C:\\").rfind("/c:"));
  ASSERT_FALSE(dosdevices.empty());
  const std::string port = dosdevices + "/com1";
  const fs::path canary = root_ / "com1-canary";
  std::ofstream(canary).close();
  const fs::path saved = root_ / "com1-target";
  // Quoted for the Windows command line Wine turns into the arguments.
  fixture::RunUnix("/bin/sh -c \"readlink '" + port + "' > '" + fixture::UnixPath(saved.string()) + "'\"");
  ASSERT_TRUE(fixture::PathBecomes(saved.string(), true));
  fixture::RunUnix("/bin/ln -sfn \"" + fixture::UnixPath(canary.string()) + "\" \"" + port + "\"");
  // The port now writes into the canary: a probe shows it, then it is emptied.
  const auto probe_arrived = [&] {
    HANDLE device = ::CreateFileA("\\\\.\\COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    ::WriteFile(device, "probe", 5, &written, nullptr);
    ::CloseHandle(device);
    return ReadAll(canary) == "probe";
  };
  bool redirected = false;
  for (int i = 0; i < 100 && !redirected; ++i, ::Sleep(50)) redirected = probe_arrived();
  ASSERT_TRUE(redirected) << "COM1 does not lead to the canary";
  std::ofstream(canary, std::ios::trunc).close();

  const char* devices[] = {"COM1 .txt", "AUX .txt",  "com1..log", "Aux. .dat",  "NUL .txt",
                           "LPT1 .txt", "PRN. .txt", "CON .txt",  "CONOUT$ .x", "COM\xB9.txt"};
  std::vector<std::pair<std::string, std::string>> entries;
  for (const char* name : devices) entries.emplace_back(name, "for the serial port");
  entries.emplace_back("ok.txt", "fine");
  // In code page 1252, 0xB9 is the superscript one.
  const fs::path path = WritePackage("devices.exe", fixture::StoredEntriesPackage(entries, 1252));

  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  const auto result = ExtractPackage(Input(path.string()));
  fixture::RunUnix("/bin/ln -sfn \"" + Trim(ReadAll(saved)) + "\" \"" + port + "\"");
  EXPECT_EQ(result.write_errors, static_cast<int>(std::size(devices)));
  EXPECT_EQ(ReadAll(canary), "") << "bytes went to the serial port";
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(root_ / "out" / "deeper"))
    written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"ok.txt"});
  EXPECT_EQ(answerer.Texts().size(), 1u) << "the first failure is shown";
}

// Files that cannot be written in the middle of the package, while the
// writer thread writes them: a file held by someone else, split over three
// entries. The first failure is told once, with the reason the system gave
// the writer (its own last error, not the GUI thread's), the later entries
// of that file are added to nothing, and every other file is written whole.
TEST_F(ExtractOnDisk, WriteFailuresInTheMiddleAreToldWithTheSystemsReason) {
  AddFile("a.txt", "before");
  const std::string held_content = fixture::Noise(250000, 6);
  AddFile("held.bin", held_content);
  const std::string after = fixture::Noise(2500000, 7);
  AddFile("z.bin", after);
  AddFile("Engine.exe", "MZ engine");
  pack::Project project;
  project.entry_size = 100000;  // held.bin takes three entries, z.bin 25
  const auto parts = Build(project);
  const fs::path out = root_ / "out" / "deeper";
  fs::create_directories(out);
  std::ofstream(out / "held.bin") << "someone else's";
  const FileHandle held(::CreateFileA((out / "held.bin").string().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  // What the system says to deleting it, as the writer will try.
  ASSERT_FALSE(::DeleteFileA((out / "held.bin").string().c_str()));
  const std::string reason = LastErrorText();

  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  const auto result = ExtractPackage(Input(parts[0]));
  EXPECT_EQ(result.write_errors, 3);
  EXPECT_TRUE(result.outcome.failed());
  ASSERT_EQ(answerer.Texts().size(), 1u);
  const std::string& told = answerer.Texts()[0];
  EXPECT_NE(told.find((out / "held.bin").string()), std::string::npos) << told;
  EXPECT_NE(told.find("Unable to save Extracted File!"), std::string::npos) << told;
  EXPECT_NE(told.find(reason), std::string::npos) << "the writer's own reason: " << reason << "\n" << told;
  EXPECT_NE(told.find("100000 Bytes"), std::string::npos) << told;
  EXPECT_EQ(ReadAll(out / "held.bin"), "someone else's");
  EXPECT_EQ(ReadAll(out / "a.txt"), "before");
  EXPECT_TRUE(ReadAll(out / "z.bin") == after);
  EXPECT_EQ(ReadAll(out / "Engine.exe"), "MZ engine");
}

// Damage in the middle of a file while the writer thread writes it: the
// walk stops, the files before it are whole, the file it stopped in keeps
// what came before the damage and is closed (no handle of the writer holds
// it), and nothing after it is written.
TEST_F(ExtractOnDisk, DamageInTheMiddleLeavesTheFileItStoppedInClosed) {
  // A package whose big.bin stream breaks off after half its bytes.
  const std::string big = fixture::Noise(3000000, 12);
  fixture::Bytes bytes = fixture::FakeStub();
  const uint32_t header_offset = Narrow<uint32_t>(bytes.size());
  fixture::AppendBlock(bytes, "", true);
  fixture::AppendBlock(bytes, "", true);
  fixture::AppendStoredEntry(bytes, "a.txt", 0, "before");
  const std::string stream = fixture::ZlibCompress("|big.bin|0|" + std::string(1, '\0') + big);
  fixture::AppendBlock(bytes, stream.substr(0, stream.size() / 2), true);
  fixture::AppendStoredEntry(bytes, "Engine.exe*", 0, "MZ engine");
  package::Trailer trailer = fixture::BasicTrailer(header_offset);
  trailer.checksum = package::kChecksumOff;
  fixture::AppendTrailer(bytes, trailer);
  const fs::path path = WritePackage("damaged.exe", bytes);

  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  const auto result = ExtractPackage(Input(path.string()));
  EXPECT_TRUE(result.outcome.failed());
  EXPECT_NE(result.outcome.text().find("Unable to decompress"), std::string::npos) << result.outcome.text();
  EXPECT_TRUE(result.engine_command.empty());
  EXPECT_EQ(result.write_errors, 0);
  EXPECT_TRUE(answerer.Texts().empty()) << "the damage is told by the caller";
  const fs::path out = root_ / "out" / "deeper";
  EXPECT_EQ(ReadAll(out / "a.txt"), "before");
  const std::string partial = ReadAll(out / "big.bin");
  EXPECT_GE(partial.size(), 1000000u);
  EXPECT_LT(partial.size(), big.size());
  EXPECT_TRUE(partial == big.substr(0, partial.size()));
  EXPECT_FALSE(fs::exists(out / "Engine.exe"));
  const FileHandle alone(::CreateFileA((out / "big.bin").string().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(alone) << "the file the walk stopped in is closed";
}

TEST_F(ExtractOnDisk, DiskPromptAnsweredWithKeys) {
  AddFile("Engine.exe", fixture::Noise(3000, 1));
  AddFile("data.bin", fixture::Noise(6000, 2));
  pack::Project project;
  project.compress = false;
  project.entry_size = 1000;
  project.part_size = 2048 + 2500;
  const auto parts = Build(project, "setup.exe.001");
  ASSERT_GE(parts.size(), 3u);
  const fs::path part2 = parts[1];
  const fs::path away = root_ / "part2.away";
  fs::rename(part2, away);

  // The files in the target folder and their sizes.
  const auto on_disk = [this] {
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : fs::directory_iterator(root_ / "out" / "deeper"))
      files[entry.path().filename().string()] = entry.file_size();
    return files;
  };
  {  // Cancel (Alt+C): the run ends without an engine. The prompt comes once
     // the first part's files are written; nothing is written after it.
    std::map<std::string, uintmax_t> at_prompt;
    fixture::BoxAnswerer answerer([&](HWND box, const std::string&) {
      at_prompt = on_disk();
      fixture::PressAltKey(box, 'c');
    });
    const auto result = ExtractPackage(Input(parts[0]));
    EXPECT_TRUE(result.engine_command.empty());
    EXPECT_TRUE(result.outcome.declined());
    EXPECT_FALSE(at_prompt.empty());
    EXPECT_EQ(at_prompt, on_disk());
    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_NE(answerer.Texts()[0].find("Please insert DISK #2 and press OK to continue"), std::string::npos)
        << answerer.Texts()[0];
  }
  fs::remove_all(root_ / "out");
  {  // OK before the disk is there asks again; OK after it appears goes on.
    int boxes = 0;
    fixture::BoxAnswerer answerer([&](HWND box, const std::string&) {
      if (++boxes == 2) fs::rename(away, part2);
      fixture::PressAltKey(box, 'o');
    });
    const auto result = ExtractPackage(Input(parts[0]));
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(result.verdict);
    EXPECT_EQ(result.engine_command, "Engine.exe*");
    EXPECT_TRUE(ReadAll(root_ / "out" / "deeper" / "data.bin") == fixture::Noise(6000, 2));
  }
}

TEST_F(ExtractOnDisk, AgentCopyOnDisk) {
  AddFile("Engine.exe", "MZ");
  pack::Project project;
  project.create_agent = true;
  project.has_agent_list = true;
  project.agent_exe_name = "Agent.exe";
  const auto parts = Build(project);
  auto input = Input(parts[0]);
  input.agent_copy_name = "Agent.exe";
  ExtractPackage(input);
  const std::string copy = ReadAll(root_ / "out" / "deeper" / "Agent.exe");
  const std::string setup = ReadAll(parts[0]);
  TGFileInfo info(parts[0]);
  const size_t entries_start =
      info.Record().header_offset + 8 + info.LanguageBlock().size() + info.AgentList().size();
  ASSERT_EQ(copy.size(), entries_start + 74);
  EXPECT_EQ(copy.substr(252, 4), std::string(4, '\0'));
  EXPECT_EQ(copy.substr(0, 252), setup.substr(0, 252));
  EXPECT_EQ(copy.substr(256, entries_start - 256), setup.substr(256, entries_start - 256));
  TGFileInfo agent((root_ / "out" / "deeper" / "Agent.exe").string());
  EXPECT_TRUE(agent.AgentMode());
  EXPECT_EQ(agent.AgentExeName(), "Agent.exe");
  EXPECT_EQ(DosDateOf(root_ / "out" / "deeper" / "Agent.exe"), DosDateOf(parts[0]));
}

// Runs in one process keep what is theirs: each run's temporary folder comes
// from its own object (named after its own file), and each extraction counts
// only its own failed writes: extract, fail, extract again.
TEST_F(ExtractOnDisk, RunsInOneProcessKeepTheirOwnFoldersAndCounts) {
  AddFile("a.txt", "first");
  AddFile("Engine.exe", "MZ");
  const std::string first = Build({}, "first.exe")[0];
  const std::string second = Build({}, "second.exe")[0];
  // Another file time gives the second setup another folder name.
  fs::last_write_time(second, fs::last_write_time(first) - std::chrono::hours(30));
  TempFolders first_folders(first);
  TempFolders second_folders(second);
  const std::string first_folder = first_folders.TempFolder();
  const std::string second_folder = second_folders.TempFolder();
  ASSERT_NE(first_folder, second_folder);

  // A folder in the way in the first folder makes one write fail there.
  fs::create_directory(fs::path(first_folder) / "a.txt");
  fixture::BoxAnswerer answerer([](HWND box, const std::string&) { fixture::PressAltKey(box, 'o'); });
  const auto extract = [this](const std::string& part1, const std::string& folder) {
    ExtractPackageInput input = Input(part1);
    input.target_folder = folder;
    return ExtractPackage(input);
  };
  EXPECT_EQ(extract(first, first_folder).write_errors, 1);
  const auto sound = extract(second, second_folder);
  EXPECT_EQ(sound.write_errors, 0);
  EXPECT_EQ(ReadAll(fs::path(second_folder) / "a.txt"), "first");
  EXPECT_EQ(extract(first, first_folder).write_errors, 1);
  EXPECT_EQ(answerer.Texts().size(), 2u) << "each failing run tells its own first failure";

  first_folders.DeleteTempFolder();
  EXPECT_FALSE(fs::exists(first_folder));
  EXPECT_TRUE(fs::exists(fs::path(second_folder) / "a.txt")) << "a run removes only its own folder";
  second_folders.DeleteTempFolder();
  EXPECT_FALSE(fs::exists(second_folder));
}
