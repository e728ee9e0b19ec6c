// Round trips: setup files written by the builder, read back with the stub's
// reader (trailer, lists, block walk, checksum); the checks made before
// writing, the safe rewrite, reproducible output, the summary and info.
#include "package_writer.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "build_summary.h"
#include "choices.h"
#include "extract_for_test.h"
#include "image_fixture.h"
#include "memory_extraction_host.h"
#include "pack_test_folder.h"
#include "package/checksum.h"
#include "package/extraction.h"
#include "package/file_info.h"
#include "package_fixture.h"
#include "package_info.h"
#include "pe_resources.h"
#include "util/narrow.h"
#include "util/scrambled.h"

namespace fs = std::filesystem;

namespace {

// Shared fixture for the builder's round trips. root_ and WriteFile/ReadFile come from
// PackTestFolder, so every path here is relative to one scratch folder that holds the stub, the
// files folder and the outputs.
class BuilderTest : public fixture::PackTestFolder {
 public:
  // Builds a request with the stub, files folder and part-1 output inside root_. Callers then
  // change project fields, the output path or the seed before calling BuildPackage.
  pack::BuildRequest Request(const pack::Project& project) {
    pack::BuildRequest request;
    request.stub_path = (root_ / "stub.exe").string();
    request.files_folder = (root_ / "files").string();
    request.output_path = (root_ / "setup.exe").string();
    request.project = project;
    // A nonzero seed bypasses the seed derived from the project, so most cases get one fixed token
    // encoding. SameInputsGiveTheSameBytes sets it back to 0 to exercise the derivation.
    request.seed = 42;
    return request;
  }
};

}  // namespace

TEST_F(BuilderTest, StoredAndCompressedFilesComeBackByteForByte) {
  // With entry_size 1000 the entries come to 4 + 1 + 1 + 1 = 7. big.bin's 3017 bytes split as
  // 1000, 1000, 1000 and 17. a.txt, the 700-byte engine and even the empty file each take one
  // entry.
  const std::map<std::string, std::string> files = {{"a.txt", "hello"},
                                                    {"empty.dat", ""},
                                                    {"big.bin", fixture::Noise(3 * 1000 + 17, 9)},
                                                    {"Engine.exe", fixture::Noise(700, 3)}};
  // The files are written once: both builds below read the same folder and overwrite setup.exe in
  // turn.
  for (const auto& [name, content] : files) WriteFile(fs::path("files") / name, content);
  // The same inputs go through zlib and stored builds, so the reader must return identical bytes
  // either way.
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "zlib" : "stored");
    pack::Project project;
    project.compress = compress;
    project.entry_size = 1000;
    project.engine_arguments = "/X";
    project.flags = 0x08;
    const auto built = pack::BuildPackage(Request(project));
    ASSERT_TRUE(built) << fixture::Message(built);
    // The ASSERT above returns on failure, so from here the copy always comes from *built.
    pack::BuildResult result = built ? *built : pack::BuildResult{};
    EXPECT_EQ(result.parts.size(), 1u);
    EXPECT_EQ(result.files_count, 4u);
    EXPECT_EQ(result.entries, 7u);  // big.bin takes four entries

    // ExtractForTest reads part 1 with the stub's reader. It reports whether the walk was sound,
    // whether the checksums matched, the extracted files by stored name, the engine command and
    // the dates.
    const auto extracted = fixture::ExtractForTest(result.parts[0]);
    EXPECT_TRUE(extracted.sound);
    EXPECT_TRUE(extracted.checksums_ok);
    EXPECT_EQ(extracted.files, files);
    // The engine's name carries a '*' mark, and the project's engine_arguments follow after a
    // space.
    EXPECT_EQ(extracted.engine_command, "Engine.exe* /X");
    EXPECT_NE(extracted.dates.at("a.txt"), 0u);

    TGFileInfo info(result.parts[0]);
    ASSERT_TRUE(info.HasPackage());
    EXPECT_TRUE(info.ShowBusyBar());
    EXPECT_FALSE(info.Spanned());
    EXPECT_EQ(info.Record().files_count, 4u);
    // The header lists start right after the 2,048-byte stub.
    EXPECT_EQ(info.Record().header_offset, 2048u);
    // 4 KB clusters: every file takes whole clusters, the empty one none.
    EXPECT_EQ(info.RequiredSpaceForClusterSize(4096), 3 * 4096.0);
    // A cluster size of 0 gives the exact content sizes: 5 + 3017 + 700 = 3722.
    EXPECT_EQ(info.RequiredSpaceForClusterSize(0), 5.0 + 3017 + 700);
    auto source = OpenFileForReading(result.parts[0]);
    // An unsigned setup ends exactly where the package ends: nothing follows the trailer.
    EXPECT_EQ(package::PackageEndOffset(*source), fs::file_size(result.parts[0]));
  }
}

// Stored mode keeps entry sizes predictable: 11,500 bytes of content in 1000-byte entries against
// a 3000-byte part size must span at least four parts.
TEST_F(BuilderTest, SpannedPartsSplitFilesAcrossPartBoundaries) {
  WriteFile("files/Engine.exe", fixture::Noise(2500, 1));
  WriteFile("files/data.bin", fixture::Noise(9000, 2));
  pack::Project project;
  project.compress = false;
  project.entry_size = 1000;
  project.part_size = 3000;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  ASSERT_GE(result.parts.size(), 4u);
  // Later parts are named from the part-1 path plus a three-digit number, as PartPath produces.
  EXPECT_EQ(result.parts[1], (root_ / "setup.exe.002").string());
  // The loop starts at the second part, so part 1's size, which also carries the stub, is not
  // checked against part_size here.
  for (size_t i = 1; i < result.parts.size(); ++i) EXPECT_LE(result.part_sizes[i], 3000u);

  const auto extracted = fixture::ExtractForTest(result.parts[0]);
  // The reader follows the chain of parts to the same count the builder reports.
  EXPECT_EQ(extracted.parts, int(result.parts.size()));
  EXPECT_TRUE(extracted.checksums_ok);
  EXPECT_TRUE(extracted.sound);
  EXPECT_EQ(extracted.files.at("data.bin"), fixture::Noise(9000, 2));
  EXPECT_EQ(extracted.files.at("Engine.exe"), fixture::Noise(2500, 1));

  TGFileInfo first(result.parts[0]);
  TGFileInfo last(result.parts.back());
  EXPECT_TRUE(first.Spanned());
  // Each part except the last is marked as spanned, which tells the reader to go on to the next
  // part.
  EXPECT_FALSE(last.Spanned());
  // The last part's record has header offset 0: no stub precedes its data.
  EXPECT_EQ(last.Record().header_offset, 0u);
}

// No files are written and there is no engine, yet the build succeeds: for a web stub the files
// folder is not used.
TEST_F(BuilderTest, ListsTokensAndWebStub) {
  pack::Project project;
  project.web_setup = true;
  project.confirm_download = true;
  project.create_agent = true;
  project.has_agent_list = true;
  project.update_url = "http://127.0.0.1/u/";
  project.agent_exe_name = "Agent.exe";
  project.product_token = "product-secret";
  project.has_web_list = true;
  project.web_setup_file_name = "Full.exe";
  project.web_token = "web-secret";
  project.languages = {{"English", {{"s0", "Title"}}}, {"German", {{"s0", "Titel"}}}};
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  TGFileInfo info(result.parts[0]);
  // With agent and web lists but no options, the record version is 3. The options case below
  // expects kOptionsListVersion instead.
  EXPECT_EQ(info.Record().version, 3);
  EXPECT_TRUE(info.WebSetup());
  EXPECT_TRUE(info.ConfirmDownload());
  EXPECT_TRUE(info.CreateAgent());
  // ProductToken(true) decodes the token; ProductToken(false) returns it as stored, and the stored
  // form must not contain the plain text.
  EXPECT_EQ(info.ProductToken(true), "product-secret");
  EXPECT_EQ(info.WebToken(true), "web-secret");
  EXPECT_EQ(info.ProductToken(false).find("product-secret"), std::string::npos);
  // Read from the literal: the block and every section close with \x02. Each section opens with
  // \x01, the language name, then each key=value followed by \x01.
  EXPECT_EQ(info.LanguageBlock(),
            "\x02\x01"
            "English\x01s0=Title\x01\x02\x01German\x01s0=Titel\x01\x02");
  // A web setup carries no files of its own.
  EXPECT_TRUE(fixture::ExtractForTest(result.parts[0]).files.empty());

  std::ostringstream out;
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 0) << out.str();
  // Info prints tokens only masked, with a note on whether they decode, never their text.
  EXPECT_EQ(out.str().find("secret"), std::string::npos) << "tokens must be masked";
  EXPECT_NE(out.str().find("ProductToken=******** (valid)"), std::string::npos);
}

// Options travel in header list 4: the stub's reader finds them, the
// extraction walk passes over the list as it passes over the others (so a
// stub that predates it extracts the same files), and the agent copy keeps
// them. The publisher's "pauses = none" is one: the setup and its agent
// copy run without pauses, and info says so.
TEST_F(BuilderTest, OptionsTravelInListFourIntoTheAgentCopy) {
  WriteFile("files/Engine.exe", fixture::Noise(700, 3));
  WriteFile("files/a.txt", "hello");
  pack::Project project;
  project.create_agent = true;
  project.has_agent_list = true;
  project.agent_exe_name = "Agent.exe";
  project.no_pauses = true;
  // no_pauses is not among these options, yet it shows up in the list below as Pauses=none, ahead
  // of the project's own Zeta=1.
  project.options = {{"Zeta", "1"}};
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  TGFileInfo info(result.parts[0]);
  // Adding the options list raises the record version to kOptionsListVersion.
  EXPECT_EQ(info.Record().version, package::kOptionsListVersion);
  // has_web_list is not set, so list 3 stays empty while list 4 is still written.
  EXPECT_TRUE(info.WebList().empty());
  // The list is written as name=value pairs, each enclosed by '|' separators.
  EXPECT_EQ(info.OptionsList(), "|Pauses=none|Zeta=1|");
  EXPECT_EQ(info.Option("Pauses"), "none");
  EXPECT_EQ(info.Option("Missing"), "");

  // The files still extract with the list present, which is what lets an older walk pass over it.
  const auto extracted = fixture::ExtractForTest(result.parts[0]);
  EXPECT_TRUE(extracted.sound);
  EXPECT_EQ(extracted.files.at("a.txt"), "hello");

  // MemoryExtractionHost keeps parts and written files in maps keyed by Windows paths, so the walk
  // runs without touching the disk.
  fixture::MemoryExtractionHost host;
  std::ifstream in(result.parts[0], std::ios::binary);
  // The whole of part 1 is loaded into the host under the name the request uses for part 1.
  host.parts["D:\\setup.exe"].assign(std::istreambuf_iterator<char>(in), {});
  package::ExtractRequest request;
  request.part1_path = "D:\\setup.exe";
  request.target_folder = "C:\\T";
  // agent_copy_name asks the walk to write a copy of the setup as Agent.exe in the target folder.
  request.agent_copy_name = "Agent.exe";
  const package::ExtractResult walked = package::ExtractPackage(request, host);
  EXPECT_TRUE(walked.verdict);
  // No engine_arguments were given, so the command is the marked engine name alone.
  EXPECT_EQ(walked.engine_command, "Engine.exe*");
  EXPECT_EQ(host.files.at("C:\\T\\a.txt"), "hello");
  const std::string& copy = host.files.at("C:\\T\\Agent.exe");
  // The copy is parsed straight from memory. It must open in agent mode and still carry the
  // options list, including the pauses choice.
  MemoryByteSource source(std::span(reinterpret_cast<const uint8_t*>(copy.data()), copy.size()));
  const TGFileInfo agent(source);
  EXPECT_TRUE(agent.AgentMode());
  EXPECT_EQ(agent.Option("Pauses"), "none");
  EXPECT_EQ(agent.RunPacing(), setup::Pacing::kNone);
  EXPECT_EQ(info.RunPacing(), setup::Pacing::kNone);

  std::ostringstream out;
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 0) << out.str();
  EXPECT_NE(out.str().find("options:\n  Pauses=none\n  Zeta=1\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\npauses: none (the setup starts at once"), std::string::npos) << out.str();

  // Without the choice the package carries no such option. (Another file:
  // the reader above still holds the first one open, which Windows keeps
  // from being replaced.)
  project.no_pauses = false;
  // The build goes to a separate output path because the first setup is still held open by info
  // and agent above.
  pack::BuildRequest usual_request = Request(project);
  usual_request.output_path = (root_ / "usual.exe").string();
  const auto usual = pack::BuildPackage(usual_request);
  ASSERT_TRUE(usual) << fixture::Message(usual);
  // Without no_pauses the list holds only the project's own option, and pacing falls back to
  // kSpecified.
  EXPECT_EQ(TGFileInfo(usual->parts[0]).OptionsList(), "|Zeta=1|");
  EXPECT_EQ(TGFileInfo(usual->parts[0]).RunPacing(), setup::Pacing::kSpecified);
  std::ostringstream usual_out;
  pack::PrintPackageInfo(usual->parts[0], usual_out);
  EXPECT_NE(usual_out.str().find("\npauses: specified (the setup's usual pauses)\n"), std::string::npos)
      << usual_out.str();
}

TEST_F(BuilderTest, InfoReportsDamage) {
  // The default project compresses, so the damaged byte below lands in the lists, not in plain
  // content.
  WriteFile("files/Engine.exe", fixture::Noise(5000, 5));
  pack::Project project;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  {
    std::fstream f(result.parts[0], std::ios::in | std::ios::out | std::ios::binary);
    // Offset 2088 is 40 bytes past the 2,048-byte stub.
    f.seekp(2048 + 40);
    f.put('\x7f');
  }
  std::ostringstream out;
  // Info returns 4 when it finds damage and prints BAD on the damaged item.
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 4);
  EXPECT_NE(out.str().find("BAD"), std::string::npos) << out.str();
}

// Every check made before writing: the message, the kind of failure, and no
// output (nor a temporary file) left behind.
TEST_F(BuilderTest, RefusesBadInput) {
  // Each case has a description, a hook that alters the scratch folder or the request, a substring
  // the error message must contain, and the expected exit code, which defaults to kInput.
  struct Case {
    const char* what;
    std::function<void(BuilderTest&, pack::BuildRequest&)> prepare;
    std::string error_part;
    pack::ExitCode failure = pack::ExitCode::kInput;
  } cases[] = {
      {"no engine", [](BuilderTest&, pack::BuildRequest&) {}, "the engine Engine.exe is not in"},
      {"a sub-folder",
       [](BuilderTest& t, pack::BuildRequest&) { fs::create_directories(t.root_ / "files" / "sub"); },
       "sub-folders are not supported (a package holds plain file names): sub"},
      {"no files folder", [](BuilderTest&, pack::BuildRequest& r) { r.files_folder.clear(); },
       "no files folder: give files = FOLDER in [package] or --files FOLDER"},
      {"a missing files folder",
       [](BuilderTest& t, pack::BuildRequest& r) { r.files_folder = (t.root_ / "nope").string(); },
       "nope: No such file or directory"},
      {"a name in no code page",
       [](BuilderTest& t, pack::BuildRequest&) { t.WriteFile(fs::path(u8"files/данные.txt"), "x"); },
       "the file name \"данные.txt\" cannot be written in code page 1252 (code page 1252 is the default; set "
       "code_page in [package]; a Windows code page: 874 932"},
      {"a name outside the project's code page",
       [](BuilderTest& t, pack::BuildRequest& r) {
         t.WriteFile(fs::path(u8"files/café.txt"), "x");
         r.project.code_page = 1251;
         r.project.key_lines["package.code_page"] = 7;
       },
       "the file name \"café.txt\" cannot be written in code page 1251 (line 7: code_page = 1251; "},
      {"a part size below the stub",
       [](BuilderTest&, pack::BuildRequest& r) {
         r.project.part_size = 2000;
         // Worked: stub 2048 + header lists 8 + trailer 74 = 2130 bytes already exceeds the
         // 2000-byte part size.
         r.project.key_lines["package.part_size"] = 6;
       },
       "line 6: part_size = 2000 leaves no room for files in part 1: the stub (2,048 bytes), the header "
       "lists (8) "
       "and the trailer (74) take 2,130 bytes (valid: 0 for one file, or above 2134)"},
      {"a stub without room for the end offset",
       [](BuilderTest& t, pack::BuildRequest&) { t.WriteFile("stub.exe", "MZ not a stub image"); },
       "the stub is not a stub image"},
      {"a missing stub", [](BuilderTest& t, pack::BuildRequest&) { fs::remove(t.root_ / "stub.exe"); },
       "stub.exe: No such file or directory"},
      {"a damaged icon",
       [](BuilderTest& t, pack::BuildRequest& r) {
         t.WriteFile("app.ico", "not an icon");
         // The icon path is resolved like files_folder, so an absolute path is given here.
         r.project.branding.icon = (t.root_ / "app.ico").string();
         r.project.key_lines["branding.icon"] = 12;
       },
       "app.ico is no icon file (it does not start with an icon directory)"},
      {"a missing icon",
       [](BuilderTest&, pack::BuildRequest& r) {
         r.project.branding.icon = "/nonexistent/app.ico";
         r.project.key_lines["branding.icon"] = 12;
       },
       "line 12: cannot read the icon /nonexistent/app.ico: No such file or directory"},
      {"branding a stub that is no PE image",
       [](BuilderTest&, pack::BuildRequest& r) { r.project.branding.product_name = "App"; },
       "cannot carry the branding: it is no PE image"},
      {"an output folder that cannot be made",
       [](BuilderTest& t, pack::BuildRequest& r) {
         // A plain file where the output folder should be makes the folder impossible to create.
         // This is the one case expected to fail with kWrite rather than kInput.
         std::ofstream(t.root_ / "plain") << "a file";
         r.output_path = (t.root_ / "plain" / "setup.exe").string();
       },
       "plain does not exist and cannot be made)", pack::ExitCode::kWrite},
#ifndef _WIN32  // names, links and pipes Windows cannot make
      {"names that differ only in case",
       [](BuilderTest& t, pack::BuildRequest&) {
         // The names differ only in case: distinct on this file system, the same file on Windows.
         t.WriteFile("files/Read.me", "x");
         t.WriteFile("files/READ.ME", "y");
       },
       "are the same file name on Windows"},
      {"a name Windows refuses",
       [](BuilderTest& t, pack::BuildRequest&) { t.WriteFile("files/a:b.txt", "x"); },
       "not a plain file name for Windows: a:b.txt"},
      {"a link out of the folder",
       [](BuilderTest& t, pack::BuildRequest&) {
         // The link points outside the files folder. The builder refuses any link, whether
         // dangling or not, as the next case shows.
         fs::create_symlink("/etc/passwd", t.root_ / "files" / "passwd");
       },
       "passwd is a symbolic link (to /etc/passwd): the builder packs no links, only plain files"},
      {"a dangling link",
       [](BuilderTest& t, pack::BuildRequest&) {
         fs::create_symlink("gone.txt", t.root_ / "files" / "a.txt");
       },
       "a.txt is a symbolic link (to gone.txt)"},
      {"a pipe",
       [](BuilderTest& t, pack::BuildRequest&) { ::mkfifo((t.root_ / "files" / "fifo").c_str(), 0600); },
       "fifo is not a plain file (a device, pipe or socket)"},
#endif
  };
  // Each case starts from a fresh files folder holding a one-byte engine, a fresh 2,048-byte fake
  // stub and a default project. Only then does the case's hook run, so one case cannot leak into
  // the next.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "files");
    fs::remove(root_ / "setup.exe");
    fs::create_directories(root_ / "files");
    // The "no engine" case is recognised by its description text: renaming it would quietly add
    // the engine back.
    if (std::string(c.what) != "no engine") WriteFile("files/Engine.exe", "x");
    const auto stub = fixture::FakeStub(2048);
    WriteFile("stub.exe", std::string(stub.begin(), stub.end()));
    pack::BuildRequest request = Request(pack::Project{});
    c.prepare(*this, request);
    const auto built = pack::BuildPackage(request);
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().message.find(c.error_part), std::string::npos) << built.error().message;
    EXPECT_EQ(built.error().code, c.failure);
    // Every refusal must leave neither the output nor the temporary file beside it.
    EXPECT_FALSE(fs::exists(root_ / "setup.exe"));
    EXPECT_FALSE(fs::exists(root_ / "setup.exe.dunvex-tmp"));
  }
}

#ifndef _WIN32
// A full disk while rewriting a setup file: the previous file stays whole
// and no temporary file is left. The file size limit makes the write fail
// for real, as a full disk would.
TEST_F(BuilderTest, AFailedRebuildKeepsThePreviousSetup) {
  // The first build, 20,000 stored bytes, fits under the later 30,000-byte limit and becomes the
  // file that must survive.
  WriteFile("files/Engine.exe", fixture::Noise(20000, 1));
  pack::Project project;
  project.compress = false;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  const std::string before = ReadFile("setup.exe");

  // The new 40,000-byte engine makes the rewrite exceed the 30,000-byte file size limit set below.
  WriteFile("files/Engine.exe", fixture::Noise(40000, 2));
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 30000;
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead of
  // killing the process.
  auto* previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const auto failed = pack::BuildPackage(Request(project));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous_handler);

  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, pack::ExitCode::kWrite);
  // The message names the final output path, not the temporary file being written.
  EXPECT_EQ(failed.error().message, "cannot write " + (root_ / "setup.exe").string() + ": File too large");
  EXPECT_EQ(ReadFile("setup.exe"), before);
  EXPECT_FALSE(fs::exists(root_ / "setup.exe.dunvex-tmp"));
}
#endif

TEST_F(BuilderTest, SameInputsGiveTheSameBytes) {
  WriteFile("files/Engine.exe", fixture::Noise(3000, 1));
  WriteFile("files/readme.txt", "read me");
  pack::Project project;
  project.has_agent_list = true;
  project.product_token = "product";
  project.has_web_list = true;
  project.web_token = "web";
  // The third member of each language section is set to 0 here.
  project.languages = {{"English", {{"s0", "Title"}}, 0}};
  // Each call rebuilds setup.exe and returns its bytes; the BuildResult itself is not used.
  auto build = [&](const pack::Project& p, uint32_t seed) {
    pack::BuildRequest request = Request(p);
    request.seed = seed;
    const auto built = pack::BuildPackage(request);
    EXPECT_TRUE(built) << fixture::Message(built);
    pack::BuildResult result = built ? *built : pack::BuildResult{};
    return ReadFile("setup.exe");
  };
  // Seed 0 derives the seed from the project, so two builds of the same inputs must match byte for
  // byte.
  const std::string first = build(project, 0);
  EXPECT_EQ(build(project, 0), first);
  // An explicit seed changes the token encoding, and therefore the bytes.
  EXPECT_NE(build(project, 7), first) << "--seed gives another encoding";
  pack::Project other = project;
  other.product_token = "another";
  // A different token changes both the list contents and the derived seed, so the output differs.
  EXPECT_NE(build(other, 0), first);
  // The last build left setup.exe holding the "another" token, which decodes back intact.
  EXPECT_EQ(TGFileInfo((root_ / "setup.exe").string()).ProductToken(true), "another");
}

TEST_F(BuilderTest, EntriesThatDoNotShrinkAreStored) {
  // A run of one repeated byte shrinks under zlib; the noise file next to it does not.
  WriteFile("files/Engine.exe", std::string(4000, 'e'));
  WriteFile("files/noise.bin", fixture::Noise(5000, 4));
  pack::Project project;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  // Two entries in all, so each file fits in one entry at the default entry size. Of these, only
  // the noise entry falls back to stored.
  EXPECT_EQ(result.entries, 2u);
  EXPECT_EQ(result.stored_entries, 1u);
  const auto extracted = fixture::ExtractForTest(result.parts[0]);
  EXPECT_TRUE(extracted.sound);
  EXPECT_EQ(extracted.files.at("noise.bin"), fixture::Noise(5000, 4));
  std::ostringstream out;
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 0);
  EXPECT_NE(out.str().find("entry noise.bin  5000 bytes, stored 50"), std::string::npos) << out.str();
  // Info marks the engine with '*' in entry lines, as in the engine command.
  EXPECT_NE(out.str().find("entry Engine.exe*  4000 bytes, zlib "), std::string::npos) << out.str();
  EXPECT_NE(pack::BuildSummary(result, project).find("(zlib level 6; 1 entry stored as they did not shrink)"),
            std::string::npos)
      << pack::BuildSummary(result, project);
}

TEST_F(BuilderTest, NamesAreWrittenInTheProjectsCodePage) {
  struct Case {
    uint16_t code_page;
    const char8_t* name;
    const char* stored;
  } cases[] = {
      {1252, u8"café.txt", "caf\xE9.txt"},
      {1251, u8"данные.txt", "\xE4\xE0\xED\xED\xFB\xE5.txt"},
      {932, u8"日本.txt", "\x93\xFA\x96\x7B.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    fs::remove_all(root_ / "files");
    fs::create_directories(root_ / "files");
    WriteFile("files/Engine.exe", "e");
    WriteFile(fs::path("files") / c.name, "text");
    pack::Project project;
    project.code_page = c.code_page;
    const auto built = pack::BuildPackage(Request(project));
    ASSERT_TRUE(built) << fixture::Message(built);
    pack::BuildResult result = built ? *built : pack::BuildResult{};
    // The extracted map is keyed by the stored bytes, so the name must appear exactly as the code
    // page encodes it.
    EXPECT_EQ(fixture::ExtractForTest(result.parts[0]).files.count(c.stored), 1u);
    EXPECT_EQ(TGFileInfo(result.parts[0]).Record().code_page, c.code_page);
  }
}

TEST_F(BuilderTest, SummaryNamesEveryPartAndItsChecksum) {
  WriteFile("files/Engine.exe", fixture::Noise(2500, 1));
  WriteFile("files/data.txt", std::string(9000, 'd'));
  pack::Project project;
  project.entry_size = 1000;
  // Worked: 2048 + 8 + 74 + 1200 = 3330, leaving room for 1200 bytes of entries in part 1 after
  // stub, lists and trailer.
  project.part_size = 2048 + 8 + 74 + 1200;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  const std::string summary = pack::BuildSummary(result, project);
  // 2500 + 9000 = 11,500 bytes, printed with grouping commas.
  EXPECT_NE(summary.find("files:    2 files, 11,500 bytes\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find(" bytes with their headers = "), std::string::npos) << summary;
  EXPECT_NE(summary.find("output:   " + std::to_string(result.parts.size()) + " parts, "), std::string::npos);
  for (size_t i = 0; i < result.parts.size(); ++i) {
    char checksum[16];
    // The summary prints each checksum as 0x followed by eight uppercase hex digits, the same form
    // the expected line uses.
    std::snprintf(checksum, sizeof checksum, "0x%08X", result.part_checksums[i]);
    EXPECT_NE(summary.find(result.parts[i] + "  " + pack::GroupedNumber(result.part_sizes[i]) +
                           " bytes, checksum " + checksum + "\n"),
              std::string::npos)
        << summary;
  }
  EXPECT_TRUE(result.warnings.empty());

  // With checksum switched off the summary says so instead of listing checksums.
  project.checksum = false;
  const auto rebuilt = pack::BuildPackage(Request(project));
  ASSERT_TRUE(rebuilt) << fixture::Message(rebuilt);
  result = *rebuilt;
  EXPECT_NE(pack::BuildSummary(result, project).find("no checksum (checksum = no)"), std::string::npos);
}

TEST_F(BuilderTest, WarnsOfPartsLargerThanPartSizeAndOfStaleParts) {
  WriteFile("files/a.bin", "small");
  WriteFile("files/Engine.exe", fixture::Noise(5000, 1));
  pack::Project project;
  project.compress = false;
  // Stored, the 5000-byte engine cannot fit into a 4000-byte part, yet a part always holds at
  // least one entry. So part 2 grows past part_size and the build warns rather than fails.
  project.part_size = 4000;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  ASSERT_EQ(result.parts.size(), 2u);
  ASSERT_EQ(result.warnings.size(), 1u);
  // rfind at position 0 checks that the warning starts with this text.
  EXPECT_EQ(result.warnings[0].rfind("part 2 has 5,", 0), 0u) << result.warnings[0];
  EXPECT_NE(result.warnings[0].find(" bytes, more than part_size = 4000: a part holds at least one entry"),
            std::string::npos)
      << result.warnings[0];
  // A leftover third part from an imagined earlier build. This package ends at part 2, so the
  // builder only warns about it and leaves it in place.
  WriteFile("setup.exe.003", "old");
  const auto rebuilt = pack::BuildPackage(Request(project));
  ASSERT_TRUE(rebuilt) << fixture::Message(rebuilt);
  result = *rebuilt;
  EXPECT_EQ(result.warnings.back(),
            (root_ / "setup.exe.003").string() +
                " is left from an earlier build; this package ends with part 2, so the "
                "stub never reads it");
}

TEST_F(BuilderTest, InfoShowsDatesTextsSettingsAndCodePage) {
  WriteFile("files/Engine.exe", "e");
  // The engine's date is set to noon UTC so that the printed local date is the same day in every
  // time zone.
  fs::last_write_time(root_ / "files" / "Engine.exe",
                      std::chrono::file_clock::from_sys(std::chrono::sys_seconds{
                          std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{12}}));
  pack::Project project;
  // Only s0 and s1 count as texts; Charset and FontSize are listed separately as settings.
  project.languages = {{"English", {{"s0", "T"}, {"s1", "E"}, {"Charset", "0"}, {"FontSize", "9"}}, 0},
                       {"German", {{"s0", "T"}}, 0}};
  pack::BuildRequest request = Request(project);
  const auto built = pack::BuildPackage(request);
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  std::ostringstream out;
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 0);
  const std::string text = out.str();
  EXPECT_NE(text.find("code page 1252"), std::string::npos) << text;
  EXPECT_NE(text.find("  English: 2 texts; Charset=0 FontSize=9\n  German: 1 text\n"), std::string::npos)
      << text;
  // Noon UTC is the same day in every time zone the tests run in.
  EXPECT_NE(text.find(", date 2024-03-05 "), std::string::npos) << text;
  EXPECT_NE(text.find("package is sound"), std::string::npos) << text;
}

TEST_F(BuilderTest, InfoReportsACutPackageAsDamaged) {
  WriteFile("files/Engine.exe", fixture::Noise(9000, 5));
  pack::Project project;
  project.compress = false;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  const uint64_t size = result.part_sizes[0];
  // Cutting 100 bytes leaves the recorded end offset beyond the file's size, and info reports both
  // numbers and the difference.
  fs::resize_file(result.parts[0], size - 100);
  std::ostringstream out;
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 4);
  EXPECT_NE(out.str().find("DAMAGED: the file is cut short: the package ends at " + std::to_string(size) +
                           " bytes, the file has " + std::to_string(size - 100) + " (100 missing)"),
            std::string::npos)
      << out.str();

  // A cut part of a spanned package has lost its trailer.
  project.part_size = 6000;
  project.entry_size = 3000;
  const auto rebuilt = pack::BuildPackage(Request(project));
  ASSERT_TRUE(rebuilt) << fixture::Message(rebuilt);
  result = *rebuilt;
  ASSERT_GE(result.parts.size(), 2u);
  // The trailer sits at the end of each part, so truncating part 2 to 1000 bytes removes it.
  fs::resize_file(result.parts[1], 1000);
  out.str("");
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 4);
  EXPECT_NE(out.str().find("part 2: " + result.parts[1] +
                           ", 1000 bytes: no trailer at its end: the part is cut short or damaged"),
            std::string::npos)
      << out.str();
}

// Above 50 MB the stub sums nothing: neither the builder nor info may claim
// that a checksum protects the package.
TEST_F(BuilderTest, APackageAbove50MBHasNoChecksum) {
  // kChecksumSizeLimit + 1000 bytes of content push the package over the limit above which no
  // checksum is used.
  WriteFile("files/Engine.exe", fixture::Noise(package::kChecksumSizeLimit + 1000, 6));
  pack::Project project;
  project.compress = false;
  // 64 << 20 is 67,108,864 bytes, so the whole file goes into one entry.
  project.entry_size = 64u << 20;
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  EXPECT_EQ(result.checksum_use[0], pack::ChecksumUse::kAboveLimit);
  EXPECT_NE(pack::BuildSummary(result, project).find("no checksum (above 50 MB: the stub checks none)"),
            std::string::npos);
  {
    // A changed byte in the stub area goes unnoticed: nothing sums it.
    std::fstream f(result.parts[0], std::ios::in | std::ios::out | std::ios::binary);
    // Offset 1000 lies inside the stub. The checksum is not used above the limit, so this change
    // must go unnoticed, and info must still exit 0.
    f.seekp(1000);
    f.put('\x5a');
  }
  std::ostringstream out;
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(result.parts[0], out)), 0);
  const std::string text = out.str();
  EXPECT_NE(text.find("checksum not used (package above 50 MB)"), std::string::npos) << text;
  // Info must neither print OK nor call the package sound when no checksum covers it.
  EXPECT_EQ(text.find(" OK"), std::string::npos) << text;
  EXPECT_EQ(text.find("package is sound"), std::string::npos) << text;
  EXPECT_NE(text.find("no damage found in the entries; no checksum protects the rest (package above 50 MB)"),
            std::string::npos)
      << text;
}

TEST_F(BuilderTest, BrandsTheStubsCopyAndLeavesTheStubAlone) {
  // A PE image stub is needed here: branding a non-PE stub is refused, as RefusesBadInput shows.
  const fixture::Bytes pe = fixture::PeImage();
  WriteFile("stub.exe", std::string(pe.begin(), pe.end()));
  const fixture::Bytes icon = fixture::IconFile({32});
  WriteFile("app.ico", std::string(icon.begin(), icon.end()));
  WriteFile("files/Engine.exe", "engine");
  pack::Project project;
  project.branding.icon = (root_ / "app.ico").string();
  project.branding.product_name = "Example";
  const auto built = pack::BuildPackage(Request(project));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  // Branding works on the stub's copy in the output; the stub file on disk stays byte for byte
  // unchanged.
  EXPECT_EQ(ReadFile("stub.exe"), std::string(pe.begin(), pe.end()));
  EXPECT_GT(result.stub_bytes, pe.size());
  const auto extracted = fixture::ExtractForTest(result.parts[0]);
  EXPECT_TRUE(extracted.sound);
  EXPECT_TRUE(extracted.checksums_ok);
  // The lists follow the branded stub, so the header offset moves to the grown stub size.
  EXPECT_EQ(TGFileInfo(result.parts[0]).Record().header_offset, result.stub_bytes);
  const std::string setup = ReadFile("setup.exe");
  std::vector<pack::Resource> resources;
  std::string error;
  // Only the stub's bytes are parsed for resources, not the package after them.
  ASSERT_TRUE(pack::ReadResources(
      std::span(reinterpret_cast<const uint8_t*>(setup.data()), Narrow<size_t>(result.stub_bytes)), resources,
      error))
      << error;
  EXPECT_EQ(resources.size(), 3u);  // icon group, icon, version
}

#ifndef _WIN32
// Signing appends a certificate table behind the package and changes the PE
// checksum and the certificate entry of the headers: all outside what the
// package's reader and checksum look at.
TEST_F(BuilderTest, ASignedSetupKeepsItsPackage) {
  // The case needs two external tools and is skipped when either is missing.
  if (std::system("command -v osslsigncode >/dev/null && command -v openssl >/dev/null") != 0)
    GTEST_SKIP() << "osslsigncode and openssl are needed (scripts/setup.sh installs them)";
  const fixture::Bytes pe = fixture::PeImage();
  WriteFile("stub.exe", std::string(pe.begin(), pe.end()));
  WriteFile("files/Engine.exe", fixture::Noise(5000, 8));
  const auto built = pack::BuildPackage(Request(pack::Project{}));
  ASSERT_TRUE(built) << fixture::Message(built);
  pack::BuildResult result = built ? *built : pack::BuildResult{};
  const std::string folder = root_.string();
  // Creates a throwaway self-signed certificate in the scratch folder and signs setup.exe into
  // signed.exe.
  const std::string sign =
      "cd '" + folder +
      "' && openssl req -x509 -newkey rsa:2048 -keyout key.pem -out cert.pem -days 2 -nodes "
      "-subj /CN=Publisher >/dev/null 2>&1 && osslsigncode sign -certs cert.pem -key key.pem "
      "-h sha256 -in setup.exe -out signed.exe >/dev/null 2>&1";
  ASSERT_EQ(std::system(sign.c_str()), 0);
  const std::string signed_path = (root_ / "signed.exe").string();
  // The signature is appended after the package, so the signed file must be larger than the part
  // as built.
  ASSERT_GT(fs::file_size(signed_path), result.part_sizes[0]);
  std::ostringstream out;
  // Info must still find the package whole although bytes now follow its end and the headers
  // changed.
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(signed_path, out)), 0) << out.str();
  EXPECT_NE(out.str().find("package is sound"), std::string::npos) << out.str();
  const auto extracted = fixture::ExtractForTest(signed_path);
  EXPECT_TRUE(extracted.sound);
  EXPECT_TRUE(extracted.checksums_ok);
  EXPECT_EQ(extracted.files.at("Engine.exe"), fixture::Noise(5000, 8));
}
#endif
