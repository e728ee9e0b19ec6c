// The extraction walk over hand-made and builder-made packages, with the
// parts and the written files kept in memory.
#include "package/extraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "memory_extraction_host.h"
#include "package/checksum.h"
#include "package/pe_certificate.h"
#include "package_fixture.h"
#include "package_writer.h"
#include "util/narrow.h"

using fixture::Bytes;

namespace {

// A package laid out by hand: stub image, lists, entries, trailer.
class HandMadePackage {
 public:
  explicit HandMadePackage(uint8_t version = 2) : file_(fixture::FakeStub()) {
    trailer_ = fixture::BasicTrailer(Narrow<uint32_t>(file_.size()));
    trailer_.version = version;
    for (int i = 0; i < (version == 0 ? 2 : version); ++i) fixture::AppendBlock(file_, "|list|", true);
  }
  HandMadePackage& Stored(const std::string& header, const std::string& content) {
    fixture::AppendBlock(file_, header + std::string(1, '\0') + content, false);
    return *this;
  }
  HandMadePackage& Compressed(const std::string& header, const std::string& content) {
    fixture::AppendBlock(file_, fixture::ZlibCompress(header + std::string(1, '\0') + content), true);
    return *this;
  }
  // A positive block of the given bytes, which need not be a whole stream.
  HandMadePackage& CompressedBytes(const std::string& zlib_stream) {
    fixture::AppendBlock(file_, zlib_stream, true);
    return *this;
  }
  HandMadePackage& Raw(const std::string& bytes) {
    fixture::Append(file_, bytes);
    return *this;
  }
  package::Trailer& Record() { return trailer_; }
  // Appends the trailer (of `trailer_size` bytes), the end offset and a
  // matching checksum.
  Bytes Finish(uint32_t trailer_size = 74) {
    Bytes file = file_;
    const auto record = package::SerializeTrailer(trailer_);
    Bytes trailer(record.begin(), record.end());
    trailer.resize(trailer_size - 4, 0xEE);
    fixture::Append(file, std::string(trailer.begin(), trailer.end()));
    fixture::AppendLE32(file, trailer_size);
    fixture::SetPackageEnd(file, file.size());
    FixChecksum(file, trailer_size);
    return file;
  }
  static void FixChecksum(Bytes& file, uint32_t trailer_size = 74) {
    MemoryByteSource source(file);
    StoreLE32(&file[file.size() - trailer_size + 16], package::PackageChecksum(source, 74));
  }

 private:
  Bytes file_;
  package::Trailer trailer_;
};

using When = package::InlineRunner::When;

package::ExtractRequest Request(const std::string& part1 = "D:\\setup.exe") {
  package::ExtractRequest request;
  request.part1_path = part1;
  request.target_folder = "C:\\T";
  request.disk_prompt = "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue";
  return request;
}

}  // namespace

// Every case runs twice: with the writer at once (each file written as it
// inflates) and as late as the queue allows (written only when the queue is
// full or the walk waits for it). When the files are written never changes
// what the walk does, what it writes or what it tells.
class Extraction : public ::testing::TestWithParam<When> {
 protected:
  fixture::MemoryExtractionHost Host() const {
    fixture::MemoryExtractionHost host;
    host.writer = GetParam();
    return host;
  }
};

std::string WriterName(const ::testing::TestParamInfo<When>& info) {
  return info.param == When::kAtOnce ? "AtOnce" : "Late";
}

INSTANTIATE_TEST_SUITE_P(Writer, Extraction, ::testing::Values(When::kAtOnce, When::kWhenFull), WriterName);

TEST_P(Extraction, RefusesNamesThatLeaveTheTargetFolder) {
  fixture::MemoryExtractionHost host = Host();
  host.parts["D:\\setup.exe"] = HandMadePackage()
                                    .Stored("|..\\evil.txt|0|", "x")
                                    .Stored("|C:\\Windows\\evil.txt|0|", "x")
                                    .Stored("|sub/evil.txt|0|", "x")
                                    .Stored("|..|0|", "x")
                                    .Stored("|a?b|0|", "x")
                                    .Stored("|good.txt|0|", "fine")
                                    .Finish();
  const auto result = package::ExtractPackage(Request(), host);
  EXPECT_TRUE(result.verdict);
  EXPECT_EQ(host.files.size(), 1u);
  EXPECT_EQ(host.files["C:\\T\\good.txt"], "fine");
  EXPECT_EQ(result.write_errors, 5);
  ASSERT_EQ(host.Count("error: "), 1);
  EXPECT_NE(
      std::find_if(host.events.begin(), host.events.end(), [](auto& e) { return e.starts_with("error: "); })
          ->find("C:\\T\\..\\evil.txt<P><P>Unable to save Extracted File!<P><P>The file name is not a plain "
                 "file name; the file was not written.<P>  Data Size: <T>1 "
                 "Bytes<P>  File Size:  <T>0 Bytes<P>  Bytes Free: <T>1000000000 Bytes"),
      std::string::npos);
}

TEST_P(Extraction, WritesEveryKindOfEntry) {
  fixture::MemoryExtractionHost host = Host();
  const std::string big = fixture::Noise(200000, 5);  // several read and inflate chunks
  HandMadePackage package(3);                         // three lists: entries start after the third block
  package.Record().files_count = 5;
  host.parts["D:\\setup.exe"] = package.Stored("|a.txt|0|", "abc")
                                    .Compressed("|big.bin|1234567|", big)
                                    .Stored("|empty.txt|0|", "")
                                    .Compressed("|c.txt|0|", "one")
                                    .Stored("|c.txt|0|", "two")
                                    .Stored("", "entry without a name")
                                    .Raw(
                                        "\xF2\xFF\xFF\xFF"
                                        "no-zero-at-all")
                                    .Compressed("|Engine.exe* /X|0|", "MZengine")
                                    .Finish();
  const auto result = package::ExtractPackage(Request(), host);
  EXPECT_TRUE(result.verdict);
  EXPECT_EQ(result.engine_command, "Engine.exe* /X");
  const std::map<std::string, std::string> expected = {{"C:\\T\\a.txt", "abc"},
                                                       {"C:\\T\\big.bin", big},
                                                       {"C:\\T\\empty.txt", ""},
                                                       {"C:\\T\\c.txt", "onetwo"},
                                                       {"C:\\T\\Engine.exe", "MZengine"}};
  EXPECT_TRUE(host.files == expected);
  EXPECT_EQ(host.dates.size(), 1u);  // date 0 leaves the file's date alone
  EXPECT_EQ(host.dates["C:\\T\\big.bin"], 1234567u);
  // reset(0), reset(FilesCount), then one step per distinct file.
  EXPECT_EQ(host.events[0], "reset 0");
  EXPECT_EQ(host.Count("reset 5"), 1);
  EXPECT_EQ(host.Count("step"), 5);
  EXPECT_EQ(host.Count("trace: FileInfo.FilesCount=5"), 1);
  EXPECT_EQ(host.Count("trace: UnCompressTime: 0 MS"), 1);
  EXPECT_EQ(host.Count("error: "), 0);
}

// Every file is created by this extraction: a file of that name that was
// there is replaced, never added to, and only the file an earlier entry
// created takes the next entry of the same name (names compare in any case).
// The names reach the host with the code page part 1 tells.
TEST_P(Extraction, FilesAreCreatedByTheExtractionAndNamedInItsCodePage) {
  fixture::MemoryExtractionHost host = Host();
  host.files["C:\\T\\a.txt"] = "planted before the run ";
  HandMadePackage package;
  package.Record().code_page = 1251;
  host.parts["D:\\setup.exe"] =
      package.Stored("|a.txt|0|", "one").Stored("|A.TXT|0|", "two").Stored("|b.txt|0|", "three").Finish();
  const auto result = package::ExtractPackage(Request(), host);
  EXPECT_EQ(result.write_errors, 0);
  EXPECT_EQ(host.files["C:\\T\\a.txt"], "onetwo");
  EXPECT_EQ(host.files.count("C:\\T\\A.TXT"), 0u);
  EXPECT_EQ(host.code_pages["C:\\T\\b.txt"], 1251);
  EXPECT_EQ(host.Count("step"), 2);
}

TEST_P(Extraction, LongerTrailerEndsTheWalkWhereItBegins) {
  fixture::MemoryExtractionHost host = Host();
  host.parts["D:\\setup.exe"] = HandMadePackage().Stored("|a.txt|0|", "abc").Finish(90);
  const auto result = package::ExtractPackage(Request(), host);
  EXPECT_TRUE(result.verdict);
  EXPECT_EQ(host.files["C:\\T\\a.txt"], "abc");
  EXPECT_EQ(host.Count("error: "), 0);
}

TEST_P(Extraction, DamagedPackagesStopWithoutAnEngine) {
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    const char* message;
  } cases[] = {
      {"a block cut short",
       [] {
         Bytes file = HandMadePackage().Stored("|Engine.exe*|0|", "MZ").Stored("|a.txt|0|", "abc").Finish();
         // The second entry claims more bytes than stand before the trailer.
         const size_t length_at = 1024 + 2 * 10 + 4 + 16;
         StoreLE32(&file[length_at], uint32_t(-500));
         HandMadePackage::FixChecksum(file);
         return file;
       },
       "incomplete or damaged"},
      {"a corrupt zlib stream",
       [] {
         Bytes file = HandMadePackage()
                          .Stored("|Engine.exe*|0|", "MZ")
                          .Compressed("|b.txt|0|", fixture::Noise(5000, 1))
                          .Finish();
         for (size_t i = 1024 + 20 + 20 + 10; i < 1024 + 20 + 20 + 60; ++i) file[i] ^= 0x5A;
         HandMadePackage::FixChecksum(file);
         return file;
       },
       "Unable to decompress"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::MemoryExtractionHost host = Host();
    host.parts["D:\\setup.exe"] = c.make();
    const auto result = package::ExtractPackage(Request(), host);
    EXPECT_TRUE(result.engine_command.empty());
    EXPECT_FALSE(result.verdict);
    // The failure goes back to the run, which tells the user once.
    EXPECT_NE(result.outcome.text().find(c.message), std::string::npos) << result.outcome.text();
    EXPECT_EQ(result.outcome.text().rfind("D:\\setup.exe<P><P>", 0), 0u) << result.outcome.text();
    EXPECT_EQ(host.Count("error: "), 0);
  }
}

TEST_P(Extraction, ChecksumMismatchStopsBeforeTheEntries) {
  fixture::MemoryExtractionHost host = Host();
  Bytes file = HandMadePackage().Stored("|Engine.exe*|0|", "MZ").Finish();
  file[1050] ^= 1;  // inside the entry
  host.parts["D:\\setup.exe"] = file;
  const auto result = package::ExtractPackage(Request(), host);
  EXPECT_FALSE(result.verdict);
  EXPECT_TRUE(result.engine_command.empty());
  EXPECT_TRUE(host.files.empty());
}

class SpannedExtraction : public ::testing::TestWithParam<When> {
 protected:
  // Builds a three-part package with the real builder and loads its parts
  // as D:\setup.exe.001, .002 and .003.
  void SetUp() override {
    host.writer = GetParam();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("dunvex-spanned-" + std::to_string(::getpid()));
    fs::create_directories(dir / "files");
    const auto stub = fixture::FakeStub(2048);
    std::ofstream(dir / "stub.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    std::ofstream(dir / "files" / "Engine.exe", std::ios::binary) << fixture::Noise(1500, 2);
    std::ofstream(dir / "files" / "data.bin", std::ios::binary) << fixture::Noise(5000, 3);
    pack::BuildRequest request;
    request.stub_path = (dir / "stub.exe").string();
    request.files_folder = (dir / "files").string();
    request.output_path = (dir / "setup.exe.001").string();
    request.project.compress = false;
    request.project.entry_size = 1000;
    request.project.part_size = 2048 + 2000;
    request.project.has_agent_list = true;
    const auto built = pack::BuildPackage(request);
    ASSERT_TRUE(built) << (built ? "" : built.error().message);
    const pack::BuildResult result = built ? *built : pack::BuildResult{};
    for (size_t i = 0; i < result.parts.size(); ++i) {
      std::ifstream in(result.parts[i], std::ios::binary);
      all_parts.push_back(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    fs::remove_all(dir);
    ASSERT_GE(all_parts.size(), 3u);
    host.parts["D:\\setup.exe.001"] = all_parts[0];
    for (size_t i = 2; i < all_parts.size(); ++i)
      host.parts[package::PartFilePath("D:\\setup.exe.001", int(i + 1))] = all_parts[i];
  }
  fixture::MemoryExtractionHost host;
  std::vector<Bytes> all_parts;
};

INSTANTIATE_TEST_SUITE_P(Writer, SpannedExtraction, ::testing::Values(When::kAtOnce, When::kWhenFull),
                         WriterName);

// The user stops the extraction in the middle: the prompt comes once the
// first part's files are written as far as that part holds them, and after
// the Cancel nothing more is written.
TEST_P(SpannedExtraction, CancelAtTheDiskPromptEmptiesTheEngineCommand) {
  auto request = Request("D:\\setup.exe.001");
  request.disk_prompt += " (<DISK_FILE>)";
  std::vector<std::string> written_at_prompt;
  host.on_prompt = [&](fixture::MemoryExtractionHost& h) { written_at_prompt = h.file_log; };
  const auto result = package::ExtractPackage(request, host);
  EXPECT_FALSE(written_at_prompt.empty());
  EXPECT_EQ(written_at_prompt, host.file_log);
  EXPECT_FALSE(host.files.empty());
  EXPECT_TRUE(result.engine_command.empty());
  EXPECT_TRUE(result.outcome.declined());
  EXPECT_EQ(host.Count("prompt: Please insert <B>DISK #2</B> and press OK to continue (setup.exe.002)"), 1);
  EXPECT_EQ(host.Count("eject D:\\setup.exe.002"), 1);
  EXPECT_GE(host.Count("autoplay"), 1);
}

TEST_P(SpannedExtraction, OkAfterThePartAppearsGoesOn) {
  host.prompt_answers = {true, true};
  int prompts = 0;
  host.on_prompt = [&](fixture::MemoryExtractionHost& h) {
    // The user inserts the disk only after the second prompt.
    if (++prompts == 2) h.parts["D:\\setup.exe.002"] = all_parts[1];
  };
  const auto result = package::ExtractPackage(Request("D:\\setup.exe.001"), host);
  EXPECT_EQ(prompts, 2);
  EXPECT_FALSE(result.outcome.declined());
  EXPECT_TRUE(result.verdict);
  EXPECT_EQ(result.engine_command, "Engine.exe*");
  EXPECT_TRUE(host.files["C:\\T\\data.bin"] == fixture::Noise(5000, 3));  // split over entries and parts
  EXPECT_TRUE(host.files["C:\\T\\Engine.exe"] == fixture::Noise(1500, 2));
}

// Without pauses, the pause after a disk prompt's OK stays: a disk just
// inserted needs it.
TEST_P(SpannedExtraction, NoPausesStillPauseAfterTheDiskPrompt) {
  host.prompt_answers = {true};
  host.on_prompt = [&](fixture::MemoryExtractionHost& h) { h.parts["D:\\setup.exe.002"] = all_parts[1]; };
  auto request = Request("D:\\setup.exe.001");
  request.pacing = setup::Pacing::kNone;
  EXPECT_TRUE(package::ExtractPackage(request, host).outcome.done());
  EXPECT_EQ(host.Count("prompt: "), 1);
  EXPECT_EQ(host.clock, setup::kAfterDiskPromptMs);
}

TEST_P(SpannedExtraction, ForcePromptAsksEvenWhenThePartIsThere) {
  host.parts["D:\\setup.exe.002"] = all_parts[1];
  host.prompt_answers = {true, true, true};
  auto request = Request("D:\\setup.exe.001");
  request.force_prompt = true;
  const auto result = package::ExtractPackage(request, host);
  EXPECT_EQ(host.Count("prompt: "), int(all_parts.size()) - 1);
  EXPECT_EQ(result.engine_command, "Engine.exe*");
}

TEST_P(SpannedExtraction, WrongChecksumInPartTwo) {
  Bytes broken = all_parts[1];
  broken[10] ^= 0xFF;
  host.parts["D:\\setup.exe.002"] = broken;
  const auto result = package::ExtractPackage(Request("D:\\setup.exe.001"), host);
  EXPECT_FALSE(result.verdict);
  EXPECT_TRUE(result.engine_command.empty());
  EXPECT_TRUE(host.files.count("C:\\T\\data.bin"));  // part 1's entries were written
}

TEST_P(Extraction, AgentCopyIsTheStubWithListsAndAnAgentTrailer) {
  HandMadePackage package;
  package.Record().flags = package::kShowBusyBar;
  package.Record().create_agent = 1;
  package.Record().reserved2 = 0x1122334455667788ull;
  const Bytes file = package.Stored("|a.txt|0|", "abc").Finish();
  const size_t entries_start = 1024 + 2 * 10;
  struct Case {
    const char* part1;
    const char* agent_name;
    const char* written_as;
  } cases[] = {
      {"D:\\setup.exe", "Agent.exe", "C:\\T\\Agent.exe"},
      {"D:\\SETUP.EXE.001", "Agent.exe", "C:\\T\\Agent.exe"},
      {"D:\\setup.exe", "..\\..\\Agent.exe", "C:\\T\\Agent.exe"},  // only the file name counts
      {"D:\\setup.msi", "Agent.exe", nullptr},
      {"D:\\setup.exe", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.part1) + " " + c.agent_name);
    fixture::MemoryExtractionHost host = Host();
    host.parts[c.part1] = file;
    auto request = Request(c.part1);
    request.agent_copy_name = c.agent_name;
    package::ExtractPackage(request, host);
    if (!c.written_as) {
      EXPECT_EQ(host.files.size(), 1u);
      continue;
    }
    ASSERT_TRUE(host.files.count(c.written_as));
    const std::string& copy = host.files[c.written_as];
    ASSERT_EQ(copy.size(), entries_start + 74);
    Bytes expected_head(file.begin(), file.begin() + entries_start);
    for (size_t i = 252; i < 256; ++i) expected_head[i] = 0;
    EXPECT_TRUE(copy.compare(0, entries_start, std::string(expected_head.begin(), expected_head.end())) == 0);
    const package::Trailer t =
        package::ParseTrailer(std::span(reinterpret_cast<const uint8_t*>(copy.data()) + entries_start, 74));
    package::Trailer expected = package::ParseTrailer(std::span(file.data() + file.size() - 74, 74));
    expected.agent_mode = 1;
    EXPECT_EQ(t, expected);
    EXPECT_EQ(host.dates[c.written_as], 0x12345678u);
    EXPECT_EQ(host.Count(std::string("trace: 7 New AU-Agent: ") + c.written_as), 1);
  }
}

// A signed setup: its head is a PE32 header whose security entry names the
// certificate table that signing appended after the package.
TEST_P(Extraction, AgentCopyOfASignedSetupCarriesTheSignature) {
  HandMadePackage package;
  package.Record().create_agent = 1;
  Bytes file = package.Stored("|a.txt|0|", "abc").Finish();
  const size_t entries_start = 1024 + 2 * 10;
  const uint32_t optional_header = 256 + 24;
  StoreLE32(&file[0x3C], 256);
  file[256 + 20] = 224;  // the optional header's size
  file[optional_header] = 0x0B;
  file[optional_header + 1] = 0x01;
  file[optional_header + 92] = 16;  // data directory entries
  const uint32_t entry = optional_header + 96 + 8 * 4;
  const size_t package_end = file.size();
  struct Case {
    const char* name;
    size_t padding;  // between the package and the table
    bool carried;
  } cases[] = {
      {"table right after the package", 0, true},
      {"table further on", 13, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes signed_file(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(package_end));
    signed_file.resize(signed_file.size() + c.padding, 0);
    const uint32_t table_at = Narrow<uint32_t>(signed_file.size());
    Bytes table;
    fixture::AppendLE32(table, 8 + 21);
    fixture::Append(table, std::string("\x00\x02\x02\x00", 4) + "twenty-one bytes here");
    table.resize(32, 0);
    fixture::Append(signed_file, std::string(table.begin(), table.end()));
    StoreLE32(&signed_file[entry], table_at);
    StoreLE32(&signed_file[entry + 4], 32);

    fixture::MemoryExtractionHost host = Host();
    host.parts["D:\\setup.exe"] = signed_file;
    auto request = Request();
    request.agent_copy_name = "Agent.exe";
    package::ExtractPackage(request, host);
    ASSERT_TRUE(host.files.count("C:\\T\\Agent.exe"));
    const std::string& text = host.files["C:\\T\\Agent.exe"];
    const Bytes copy(text.begin(), text.end());
    // The trailer where the end offset says, then the table, 8-byte aligned.
    const uint64_t trailer_end = entries_start + 74;
    MemoryByteSource source(copy);
    EXPECT_EQ(package::PackageEndOffset(source), trailer_end);
    const package::Trailer t = package::ReadTrailer(source);
    EXPECT_EQ(t.agent_mode, 1);
    EXPECT_TRUE(t.HasMagic());
    const auto found = package::FindCertificateTable(source);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->offset, (trailer_end + 7) / 8 * 8);
    EXPECT_EQ(found->size, 32u);
    EXPECT_EQ(copy.size(), found->offset + 32);
    EXPECT_EQ(package::ReadSignatureData(source, *found).size(), 21u);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), copy.end() - 32));
  }
}

TEST_P(Extraction, WriteFailuresAreCountedAndExtractionGoesOn) {
  fixture::MemoryExtractionHost host = Host();
  host.fail_writes = true;
  host.parts["D:\\setup.exe"] = HandMadePackage()
                                    .Stored("|a.txt|0|", "abc")
                                    .Stored("|b.txt|0|", "")
                                    .Stored("|Engine.exe*|0|", "MZ")
                                    .Finish();
  const auto result = package::ExtractPackage(Request(), host);
  EXPECT_EQ(result.write_errors, 3);
  // Extraction goes on; the setup run starts no engine after a failed write.
  EXPECT_EQ(result.engine_command, "Engine.exe*");
  EXPECT_TRUE(result.verdict);
  EXPECT_EQ(host.Count("error: "), 1);
}

// Extractions in one process keep their own counts: a failing one, a sound
// one, a failing one again, each reporting (and showing) only its own.
TEST_P(Extraction, EachExtractionCountsItsOwnFailures) {
  const Bytes package = HandMadePackage().Stored("|a.txt|0|", "abc").Stored("|Engine.exe*|0|", "MZ").Finish();
  for (const bool fail : {true, false, true}) {
    SCOPED_TRACE(fail);
    fixture::MemoryExtractionHost host = Host();
    host.fail_writes = fail;
    host.parts["D:\\setup.exe"] = package;
    const auto result = package::ExtractPackage(Request(), host);
    EXPECT_EQ(result.write_errors, fail ? 2 : 0);
    EXPECT_EQ(host.Count("error: "), fail ? 1 : 0);
  }
}

// Files that cannot be written in the middle of a package, at their start
// or in the middle of their content: the first is told once, with its own
// diagnosis, whenever the writer comes to it; a later entry of a file whose
// start failed is added to nothing; every other file is written, and the
// extraction fails as already told.
TEST_P(Extraction, WriteFailuresInTheMiddle) {
  const std::string big = fixture::Noise(2u << 20, 8);  // handed on in 1 MiB pieces
  struct Case {
    const char* what;
    std::function<void(fixture::MemoryExtractionHost&)> setup;
    std::map<std::string, std::string> written;
    int failures;
    const char* told;
  } cases[] = {
      // A file of that name that someone else holds stays as it is: the
      // second entry is not added to it.
      {"a file that cannot be made",
       [](fixture::MemoryExtractionHost& h) {
         h.files["C:\\T\\b.bin"] = "held";
         h.unwritable = {"b.bin"};
       },
       {{"C:\\T\\a.txt", "first"},
        {"C:\\T\\b.bin", "held"},
        {"C:\\T\\c.txt", "after"},
        {"C:\\T\\Engine.exe", "MZ"}},
       2,
       "C:\\T\\b.bin<P><P>Unable to save Extracted File!<P><P>disk full<P>  Data Size: <T>2097152 Bytes<P>"
       "  File Size:  <T>4 Bytes<P>  Bytes Free: <T>1000000000 Bytes"},
      // Full after a.txt and 1.5 MB of b.bin: the rest of b.bin, its second
      // entry and the files after it fail (they are made, empty).
      {"the disk full in the middle of a file",
       [](fixture::MemoryExtractionHost& h) { h.max_file_bytes = 5 + 1500000; },
       {{"C:\\T\\a.txt", "first"},
        {"C:\\T\\b.bin", big.substr(0, 1500000)},
        {"C:\\T\\c.txt", ""},
        {"C:\\T\\Engine.exe", ""}},
       4,
       "C:\\T\\b.bin<P><P>Unable to save Extracted File!<P><P>disk full<P>  Data Size: <T>2097152 Bytes<P>"
       "  File Size:  <T>1500000 Bytes<P>  Bytes Free: <T>1000000000 Bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::MemoryExtractionHost host = Host();
    c.setup(host);
    host.parts["D:\\setup.exe"] = HandMadePackage()
                                      .Stored("|a.txt|0|", "first")
                                      .Compressed("|b.bin|0|", big)
                                      .Stored("|B.BIN|0|", "more")
                                      .Stored("|c.txt|0|", "after")
                                      .Stored("|Engine.exe*|0|", "MZ")
                                      .Finish();
    const auto result = package::ExtractPackage(Request(), host);
    EXPECT_EQ(result.write_errors, c.failures);
    EXPECT_TRUE(result.outcome.failed());
    EXPECT_FALSE(result.outcome.to_show()) << "told as it happened";
    EXPECT_TRUE(host.files == c.written);
    ASSERT_EQ(host.Count("error: "), 1);
    const auto told = std::find_if(host.events.begin(), host.events.end(),
                                   [](const std::string& e) { return e.starts_with("error: "); });
    EXPECT_EQ(*told, std::string("error: ") + c.told);
    EXPECT_LT(told - host.events.begin(),
              std::find(host.events.begin(), host.events.end(), "trace: UnCompressTime: 0 MS") -
                  host.events.begin())
        << "told before the extraction ends";
  }
}

// Damage in the middle stops the walk: the files before it are whole and
// dated, the file it stopped in is closed as far as it came (no date), and
// nothing is told but the damage.
TEST_P(Extraction, DamageInTheMiddleLeavesTheFilesBeforeIt) {
  const std::string big = fixture::Noise(3u << 20, 9);
  // The stream of big.bin breaks off after about half its content.
  const std::string stream = fixture::ZlibCompress("|big.bin|88|" + std::string(1, '\0') + big);
  fixture::MemoryExtractionHost host = Host();
  host.parts["D:\\setup.exe"] = HandMadePackage()
                                    .Stored("|a.txt|77|", "first")
                                    .CompressedBytes(stream.substr(0, stream.size() / 2))
                                    .Stored("|Engine.exe*|0|", "MZ")
                                    .Finish();
  const auto result = package::ExtractPackage(Request(), host);
  EXPECT_TRUE(result.outcome.failed());
  EXPECT_NE(result.outcome.text().find("Unable to decompress"), std::string::npos) << result.outcome.text();
  EXPECT_TRUE(result.engine_command.empty());
  EXPECT_EQ(host.files["C:\\T\\a.txt"], "first");
  EXPECT_EQ(host.dates["C:\\T\\a.txt"], 77u);
  const std::string& partial = host.files["C:\\T\\big.bin"];
  EXPECT_GE(partial.size(), 1u << 20);
  EXPECT_LT(partial.size(), big.size() * 3 / 4);
  EXPECT_EQ(partial, big.substr(0, partial.size()));
  EXPECT_EQ(host.dates.count("C:\\T\\big.bin"), 0u);
  EXPECT_EQ(host.files.count("C:\\T\\Engine.exe"), 0u);
  EXPECT_EQ(host.Count("error: "), 0);
}

// What was done to the files, with the writes of one file one after the
// other taken together: the pieces a file is handed to the system in may be
// cut where the queue's ring wraps.
std::vector<std::string> FileSteps(const std::vector<std::string>& log) {
  std::vector<std::string> steps;
  std::string writing;
  uint64_t bytes = 0;
  const auto flush = [&] {
    if (!writing.empty()) steps.push_back("write " + writing + " " + std::to_string(bytes));
    writing.clear();
    bytes = 0;
  };
  for (const std::string& entry : log) {
    if (entry.starts_with("write ")) {
      const size_t blank = entry.rfind(' ');
      const std::string path = entry.substr(6, blank - 6);
      if (path != writing) flush();
      writing = path;
      bytes += std::stoull(entry.substr(blank + 1));
    } else {
      flush();
      steps.push_back(entry);
    }
  }
  flush();
  return steps;
}

// The writer as far behind as the queue allows fills it: more small files
// than it has steps, and a file larger than its ring of bytes. The files and
// the order in which they are made, written and finished are the same as
// with every file written as it inflates, and follow the package.
TEST(ExtractionWriter, AFullQueueWritesTheSameFilesInTheSameOrder) {
  HandMadePackage package;
  std::vector<std::string> expected_log;
  std::map<std::string, std::string> expected_files;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    const std::string content = fixture::Noise(size_t(100 + i), uint32_t(i));
    package.Stored("|" + name + "|0|", content);
    expected_log.insert(expected_log.end(), {"create C:\\T\\" + name,
                                             "write C:\\T\\" + name + " " + std::to_string(content.size()),
                                             "finish C:\\T\\" + name});
    expected_files["C:\\T\\" + name] = content;
  }
  const std::string big = fixture::Noise(9u << 20, 11);
  package.Compressed("|big.bin|0|", big).Stored("|Engine.exe*|0|", "MZ");
  expected_files["C:\\T\\big.bin"] = big;
  expected_files["C:\\T\\Engine.exe"] = "MZ";
  const Bytes file = package.Finish();

  std::vector<std::string> logs[2];
  for (const When when : {When::kAtOnce, When::kWhenFull}) {
    SCOPED_TRACE(when == When::kAtOnce ? "at once" : "late");
    fixture::MemoryExtractionHost host;
    host.writer = when;
    host.parts["D:\\setup.exe"] = file;
    const auto result = package::ExtractPackage(Request(), host);
    EXPECT_TRUE(result.outcome.done());
    EXPECT_EQ(result.engine_command, "Engine.exe*");
    EXPECT_TRUE(host.files == expected_files);
    const std::vector<std::string> steps = FileSteps(host.file_log);
    ASSERT_EQ(steps.size(), expected_log.size() + 6);
    EXPECT_TRUE(std::equal(expected_log.begin(), expected_log.end(), steps.begin()));
    EXPECT_EQ(steps[expected_log.size() + 1], "write C:\\T\\big.bin " + std::to_string(big.size()));
    logs[when == When::kAtOnce ? 0 : 1] = steps;
  }
  EXPECT_EQ(logs[0], logs[1]);
}

// A setup without pauses does not pause at the end of its extraction.
TEST(ExtractionPacing, NoPauseAtTheEnd) {
  const Bytes one = HandMadePackage().Stored("|Engine.exe*|0|", "MZ").Finish();
  for (const setup::Pacing pacing : {setup::Pacing::kSpecified, setup::Pacing::kNone}) {
    fixture::MemoryExtractionHost host;
    host.parts["D:\\setup.exe"] = one;
    auto request = Request();
    request.pacing = pacing;
    package::ExtractPackage(request, host);
    EXPECT_EQ(host.clock, pacing == setup::Pacing::kNone ? 0u : setup::kExtractionEndMs);
  }
}
