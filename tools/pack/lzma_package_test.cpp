// LZMA packages: the project's keys, round trips from the builder through
// the stub's extraction walk (one stream per file and solid, spanned, with
// the agent copy), damaged streams, what an older stub does with them, and
// info's account.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "build_summary.h"
#include "lzma_encoder.h"
#include "memory_extraction_host.h"
#include "pack_test_folder.h"
#include "package/byte_source.h"
#include "package/checksum.h"
#include "package/extraction.h"
#include "package/file_info.h"
#include "package/lzma_stream.h"
#include "package_fixture.h"
#include "package_info.h"
#include "package_writer.h"
#include "previous_extraction.h"
#include "project.h"
#include "util/narrow.h"

namespace fs = std::filesystem;
using fixture::Bytes;

namespace {

// Each Build starts from a fresh files folder, so the cases in a loop do not see each other's
// files.
class LzmaPackage : public fixture::PackTestFolder {
 public:
  // Builds the files with `project` (its LZMA choices set by the caller) and
  // loads the parts into `host` as D:\setup.exe, .002, ...
  pack::BuildResult Build(const std::map<std::string, std::string>& files, pack::Project project,
                          fixture::MemoryExtractionHost& host) {
    fs::remove_all(root_ / "files");
    fs::create_directories(root_ / "files");
    for (const auto& [name, content] : files) WriteFile(fs::path("files") / name, content);
    pack::BuildRequest request;
    request.stub_path = (root_ / "stub.exe").string();
    request.files_folder = (root_ / "files").string();
    request.output_path = (root_ / "setup.exe").string();
    request.project = std::move(project);
    request.seed = 42;
    const auto built = pack::BuildPackage(request);
    // EXPECT rather than ASSERT: a failed build gives an empty result, so no parts are loaded and
    // the checks that follow fail on their own.
    EXPECT_TRUE(built) << fixture::Message(built);
    pack::BuildResult result = built ? *built : pack::BuildResult{};
    for (size_t i = 0; i < result.parts.size(); ++i) {
      const std::string bytes = ReadFile(fs::path(result.parts[i]).filename().string());
      // Part index 1 is disk 2: the first part keeps the plain name, and each later part is named
      // by PartFilePath with its number.
      const std::string name = i == 0 ? "D:\\setup.exe" : package::PartFilePath("D:\\setup.exe", int(i + 1));
      host.parts[name].assign(bytes.begin(), bytes.end());
    }
    return result;
  }
};

package::ExtractRequest Request() {
  package::ExtractRequest request;
  request.part1_path = "D:\\setup.exe";
  request.target_folder = "C:\\T";
  // The stub fills in <DISK_NUM>, so the tests look for "prompt: disk 2".
  request.disk_prompt = "disk <DISK_NUM>";
  return request;
}

pack::Project LzmaProject(bool solid) {
  pack::Project project;
  project.lzma = true;
  project.solid = solid;
  return project;
}

std::map<std::string, std::string> Extracted(const fixture::MemoryExtractionHost& host) {
  std::map<std::string, std::string> files;
  // Strips the "C:\T\" prefix, so extracted names compare directly with the names the package was
  // built from.
  for (const auto& [path, content] : host.files) files[path.substr(std::string("C:\\T\\").size())] = content;
  return files;
}

// Content that compresses, with far repeats, in pieces of noise.
std::string Compressible(size_t size, uint32_t seed) {
  // Each line repeats a counter modulo 977 and takes 40 bytes of noise from an offset modulo
  // 140000. Matching text therefore recurs at long distances, and the result is cut to exactly
  // `size`.
  std::string text;
  const std::string noise = fixture::Noise(150000, seed);
  while (text.size() < size)
    text += "line " + std::to_string(text.size() % 977) + " of the file\n" +
            noise.substr(text.size() % 140000, 40);
  text.resize(size);
  return text;
}

}  // namespace

TEST(LzmaProject, KeysAndTheirChecks) {
  auto project =
      pack::ParseProject("[package]\nengine = E.exe\ncompression = LZMA\nsolid = yes\ndictionary = 8\n");
  ASSERT_TRUE(project) << fixture::Message(project);
  EXPECT_TRUE(project->compress);
  EXPECT_TRUE(project->lzma);
  EXPECT_TRUE(project->solid);
  // The dictionary is given in MiB: 8 becomes 8 << 20 bytes, and the default is 32 MiB.
  EXPECT_EQ(project->dictionary, 8u << 20);
  project = pack::ParseProject("[package]\nengine = E.exe\n");
  ASSERT_TRUE(project);
  EXPECT_FALSE(project->lzma);
  EXPECT_EQ(project->dictionary, 32u << 20);
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"[package]\nengine = E.exe\nsolid = yes\n", "line 3: solid = yes needs compression = lzma"},
      {"[package]\nengine = E.exe\ncompression = lzma\ndictionary = 65\n",
       "line 4: bad value for dictionary: 65 (valid: a whole number of MiB from 1 to 64)"},
      {"[package]\nengine = E.exe\ncompression = xz\n",
       "bad value for compression: xz (valid: zlib, lzma or stored)"},
  };
  for (const auto& c : bad) {
    const auto parsed = pack::ParseProject(c.text);
    EXPECT_FALSE(parsed) << c.text;
    // Each message is matched as a substring of the parse error.
    EXPECT_NE(fixture::Message(parsed).find(c.message), std::string::npos) << fixture::Message(parsed);
  }
}

// Every kind of content comes back byte for byte through the stub's walk,
// with one progress step per file and the engine named.
TEST_F(LzmaPackage, RoundTripsThroughTheExtractionWalk) {
  std::map<std::string, std::string> many;
  // Three hundred files whose noise part grows in 30-byte steps from 0 to 180 bytes, so several of
  // them repeat only the text after the noise.
  for (int i = 0; i < 300; ++i)
    many["f" + std::to_string(i) + ".txt"] =
        fixture::Noise(size_t(i % 7) * 30, uint32_t(i)) + "small file " + std::to_string(i);
  many["Engine.exe"] = fixture::Noise(3000, 1);
  const std::string huge = Compressible(12u << 20, 3);
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    bool solid;
    uint32_t dictionary;
  } cases[] = {
      {"empty files, a stream each",
       {{"a.txt", ""}, {"b.txt", ""}, {"c.txt", "c"}, {"Engine.exe", ""}},
       false,
       32u << 20},
      {"empty files, solid",
       {{"a.txt", ""}, {"b.txt", ""}, {"c.txt", "c"}, {"Engine.exe", ""}},
       true,
       32u << 20},
      {"many small files, solid", many, true, 32u << 20},
      // Twelve times the dictionary: the decoder's ring buffer turns over
      // and over while one file streams out of it.
      {"one huge file, a small dictionary", {{"huge.bin", huge}, {"Engine.exe", "MZ"}}, false, 1u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::MemoryExtractionHost host;
    pack::Project project = LzmaProject(c.solid);
    project.dictionary = c.dictionary;
    const pack::BuildResult built = Build(c.files, project, host);
    // Solid packages hold one stream; otherwise there is one stream per file, the engine included.
    EXPECT_EQ(built.lzma_streams, c.solid ? 1u : c.files.size());
    // The dictionary recorded may be smaller than the one asked for, because the encoder shrinks
    // it to the stream's size.
    EXPECT_LE(built.lzma_dictionary, c.dictionary);
    const package::ExtractResult result = package::ExtractPackage(Request(), host);
    EXPECT_TRUE(result.verdict);
    EXPECT_TRUE(result.outcome.done()) << result.outcome.text();
    // The engine comes back as the command with a trailing '*'.
    EXPECT_EQ(result.engine_command, "Engine.exe*");
    EXPECT_TRUE(Extracted(host) == c.files);
    // Exactly one progress step per file, empty files included.
    EXPECT_EQ(host.Count("step"), int(c.files.size()));
    EXPECT_EQ(host.Count("error: "), 0);
  }
}

// A solid stream goes on from part to part: the big file is split across
// three or more parts, the disk prompt comes between them, every part stays
// within part_size, and part 1's agent copy keeps the options list.
TEST_F(LzmaPackage, SolidStreamAcrossPartsWithTheDiskPromptAndTheAgentCopy) {
  const std::map<std::string, std::string> files = {
      {"big.bin", fixture::Noise(30000, 4)}, {"small.txt", "small"}, {"Engine.exe", fixture::Noise(2000, 5)}};
  fixture::MemoryExtractionHost host;
  pack::Project project = LzmaProject(true);
  project.part_size = 2048 + 10000;
  project.create_agent = true;
  project.has_agent_list = true;
  project.agent_exe_name = "Agent.exe";
  const pack::BuildResult built = Build(files, project, host);
  ASSERT_GE(built.parts.size(), 3u);
  for (uint64_t size : built.part_sizes) EXPECT_LE(size, project.part_size);
  EXPECT_TRUE(built.warnings.empty());
  // Part 2 arrives after the first prompt.
  const auto part2 = host.parts.extract("D:\\setup.exe.002");
  host.prompt_answers = {true};
  host.on_prompt = [&](fixture::MemoryExtractionHost& h) { h.parts["D:\\setup.exe.002"] = part2.mapped(); };
  package::ExtractRequest request = Request();
  request.agent_copy_name = "Agent.exe";
  const package::ExtractResult result = package::ExtractPackage(request, host);
  EXPECT_TRUE(result.outcome.done()) << result.outcome.text();
  EXPECT_EQ(result.engine_command, "Engine.exe*");
  EXPECT_EQ(host.Count("prompt: disk 2"), 1);
  std::map<std::string, std::string> expected = files;
  // The agent copy's bytes are taken from what was extracted and added to the expected files, so
  // the map comparison covers it too.
  const std::string copy = host.files.at("C:\\T\\Agent.exe");
  expected["Agent.exe"] = copy;
  EXPECT_TRUE(Extracted(host) == expected);
  MemoryByteSource source(std::span(reinterpret_cast<const uint8_t*>(copy.data()), copy.size()));
  // The copy's own file info must report agent mode and still carry the lzma compression option.
  const TGFileInfo agent(source);
  EXPECT_TRUE(agent.AgentMode());
  EXPECT_EQ(agent.Option(package::kCompressionOption), "lzma");

  // Cancel at the prompt: the open stream is left, nothing runs.
  fixture::MemoryExtractionHost cancelled;
  // The same parts without part 2 and with no prompt handler: the run must end declined, with no
  // engine command.
  cancelled.parts = host.parts;
  cancelled.parts.erase("D:\\setup.exe.002");
  const package::ExtractResult stopped = package::ExtractPackage(Request(), cancelled);
  EXPECT_TRUE(stopped.outcome.declined());
  EXPECT_TRUE(stopped.engine_command.empty());
}

// A stub that predates LZMA packages stops at the mark, the first entry
// block, before it has written a file (nor an agent copy), and fails the run
// with an error box; this stub reads the same package.
TEST_F(LzmaPackage, AnOlderStubRefusesItBeforeWritingAFile) {
  const std::map<std::string, std::string> files = {{"a.txt", "some text"},
                                                    {"Engine.exe", fixture::Noise(900, 6)}};
  // Both layouts must stop an older stub at the same place.
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "a stream per file");
    fixture::MemoryExtractionHost older;
    pack::Project project = LzmaProject(solid);
    project.create_agent = true;
    project.has_agent_list = true;
    project.agent_exe_name = "Agent.exe";
    Build(files, project, older);
    fixture::MemoryExtractionHost newer;
    newer.parts = older.parts;
    package::ExtractRequest request = Request();
    request.agent_copy_name = "Agent.exe";

    // The earlier extraction walk must refuse the package with zlib's header complaint, before any
    // step or file.
    const package::PreviousExtractResult refused = package::PreviousExtractPackage(request, older);
    EXPECT_TRUE(older.files.empty());
    EXPECT_EQ(older.Count("step"), 0);
    EXPECT_FALSE(refused.verdict);
    EXPECT_TRUE(refused.engine_command.empty());
    EXPECT_EQ(refused.failure,
              "D:\\setup.exe<P><P>Unable to decompress the setup file:<P>incorrect header check");

    // The same bytes, loaded into a second host, extract in full with the current walk, agent copy
    // included.
    const package::ExtractResult read = package::ExtractPackage(request, newer);
    EXPECT_TRUE(read.outcome.done()) << read.outcome.text();
    EXPECT_EQ(newer.files.at("C:\\T\\a.txt"), "some text");
    EXPECT_TRUE(newer.files.count("C:\\T\\Agent.exe"));
  }
}

namespace {

// An LZMA package laid out by hand around streams made with the builder's
// encoder from records written here, so that each can be damaged on purpose.
class LzmaLayout {
 public:
  // The layout consists of the fake stub, three list blocks and an options block naming lzma. The
  // trailer carries the options-list version, and every test adds its blocks after these.
  LzmaLayout() : file_(fixture::FakeStub()) {
    trailer_ = fixture::BasicTrailer(Narrow<uint32_t>(file_.size()));
    trailer_.version = package::kOptionsListVersion;
    for (const char* list : {"|list|", "|list|", ""}) fixture::AppendBlock(file_, list, true);
    fixture::AppendBlock(file_, "|Compression=lzma|", true);
  }
  // Builds a record by hand so its fields can lie. For example, Record("a.bin", "short", 1000)
  // declares 1000 content bytes but holds 5, with a check value that matches the bytes as written.
  static std::string Record(const std::string& name, const std::string& content, int64_t length = -1) {
    std::string record = "|" + name + "|0|" + std::string(1, '\0');
    const uint64_t n = length < 0 ? content.size() : uint64_t(length);
    for (int i = 0; i < 8; ++i) record += char(n >> (8 * i));
    record += content;
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(record.data()),
                                Narrow<uInt>(record.size()));
    for (int i = 0; i < 4; ++i) record += char(adler >> (8 * i));
    return record;
  }
  // Runs `raw` through the builder's own encoder, with a 1 MiB dictionary unless told otherwise.
  static std::string Stream(const std::string& raw, uint32_t dictionary = 1u << 20) {
    size_t at = 0;
    const pack::StreamReader read = [&](uint8_t* buffer, size_t& size) {
      // The reader gives what is left of `raw`, up to the buffer, and gives 0 bytes once it is
      // used up.
      size = std::min(size, raw.size() - at);
      std::memcpy(buffer, raw.data() + at, size);
      at += size;
      return true;
    };
    std::string out;
    pack::LzmaStreamResult result;
    std::string error;
    EXPECT_TRUE(pack::EncodeLzmaStream(
        read, raw.size(), dictionary,
        [&](const uint8_t* d, size_t n) {
          out.append(reinterpret_cast<const char*>(d), n);
          return true;
        },
        result, error))
        << error;
    return out;
  }
  LzmaLayout& Mark() {
    fixture::AppendBlock(file_, std::string(package::kLzmaMark), true);
    return *this;
  }
  LzmaLayout& Block(const std::string& data, bool compressed = true) {
    fixture::AppendBlock(file_, data, compressed);
    return *this;
  }
  // Works on a copy, so the layout itself is unchanged; the trailer, package end and checksum are
  // only written into the copy.
  Bytes Finish() {
    Bytes file = file_;
    fixture::AppendTrailer(file, trailer_);
    fixture::SetPackageEnd(file, file.size());
    FixChecksum(file);
    return file;
  }
  static void FixChecksum(Bytes& file) {
    MemoryByteSource source(file);
    // The checksum is computed with 74 as its second argument and stored 16 bytes into the last 74
    // bytes of the file.
    StoreLE32(&file[file.size() - 74 + 16], package::PackageChecksum(source, 74));
  }

 private:
  Bytes file_;
  package::Trailer trailer_;
};

}  // namespace

// Damage inside LZMA streams ends in the failure path: no engine, a message
// for the user, and whatever was written lies in the target folder.
TEST(LzmaDamage, EveryDamagedStreamFailsTheRun) {
  const std::string repeated = fixture::Noise(100000, 7);
  // The content of a.bin is 100000 bytes of noise written twice, so the second copy is one long
  // match 100000 bytes back, well inside the 1 MiB dictionary.
  const std::string before = LzmaLayout::Record("a.bin", repeated + repeated);
  const std::string engine = LzmaLayout::Record("Engine.exe*", "MZ engine");
  const std::string sound = LzmaLayout::Stream(before + engine);
  const auto with = [](std::string stream, size_t at, char value) {
    stream[at] = value;
    return stream;
  };
  const auto dictionary = [&](uint32_t size) {
    std::string stream = sound;
    // Overwrites bytes 1 to 4 of the properties, the dictionary size, low byte first.
    for (int i = 0; i < 4; ++i) stream[size_t(1 + i)] = char(size >> (8 * i));
    return stream;
  };
  const auto flipped = [&](size_t from, size_t to) {
    std::string stream = sound;
    // XOR with 0x5A changes every byte in [from, to).
    for (size_t i = from; i < to; ++i) stream[i] = char(stream[i] ^ 0x5A);
    return stream;
  };
  struct Case {
    const char* what;
    Bytes package;
    const char* message;
  } cases[] = {
      {"a truncated stream", LzmaLayout().Mark().Block(sound.substr(0, sound.size() - 12)).Finish(),
       "incomplete or damaged"},
      {"a wrong dictionary size", LzmaLayout().Mark().Block(dictionary(4096)).Finish(),
       "the compressed data is corrupt"},
      {"a dictionary above the cap", LzmaLayout().Mark().Block(dictionary((64u << 20) + 1)).Finish(),
       "a dictionary above the 64 MiB"},
      {"a block length past the end of the part",
       [&] {
         Bytes file = LzmaLayout().Mark().Block(sound).Finish();
         // The stream block is the sixth: four lists, the mark, the stream.
         const size_t length_at = 1024 + (4 + 6) + (4 + 6) + 4 + (4 + 18) + (4 + package::kLzmaMark.size());
         StoreLE32(&file[length_at], Narrow<uint32_t>(sound.size() + 500));
         // The checksum is restored, so the overlong length, not a checksum mismatch, is what the
         // walk meets.
         LzmaLayout::FixChecksum(file);
         return file;
       }(),
       "incomplete or damaged"},
      {"a record length past the stream's end",
       LzmaLayout().Mark().Block(LzmaLayout::Stream(LzmaLayout::Record("a.bin", "short", 1000))).Finish(),
       "the compressed data is corrupt"},
      {"a record whose check value is wrong",
       LzmaLayout().Mark().Block(LzmaLayout::Stream(with(before, before.size() - 1, 'x') + engine)).Finish(),
       "the check value of an entry does not match"},
      {"corrupt data before the engine", LzmaLayout().Mark().Block(flipped(200, 260)).Finish(),
       "D:\\setup.exe<P><P>"},
      {"corrupt data after the engine", LzmaLayout().Mark().Block(sound + "trailing bytes").Finish(),
       "the compressed data is corrupt"},
      {"the stream's end damaged",
       LzmaLayout().Mark().Block(flipped(sound.size() - 4, sound.size())).Finish(), "D:\\setup.exe<P><P>"},
      {"a stored entry inside a stream",
       LzmaLayout()
           .Mark()
           .Block(sound.substr(0, 100))
           .Block(std::string("|b.txt|0|\0x", 11), false)
           .Block(sound.substr(100))
           .Finish(),
       "incomplete or damaged"},
      {"no mark", LzmaLayout().Block(sound).Finish(), "incomplete or damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::MemoryExtractionHost host;
    host.parts["D:\\setup.exe"] = c.package;
    const package::ExtractResult result = package::ExtractPackage(Request(), host);
    EXPECT_FALSE(result.verdict);
    EXPECT_TRUE(result.engine_command.empty());
    EXPECT_NE(result.outcome.text().find(c.message), std::string::npos) << result.outcome.text();
    // Whatever was written before the failure lies under C:\T\: rfind at position 0 tests for the
    // prefix.
    for (const auto& [path, content] : host.files) EXPECT_EQ(path.rfind("C:\\T\\", 0), 0u) << path;
  }
  // The sound stream itself extracts: the damage above is what fails.
  fixture::MemoryExtractionHost host;
  host.parts["D:\\setup.exe"] = LzmaLayout().Mark().Block(sound).Finish();
  const package::ExtractResult result = package::ExtractPackage(Request(), host);
  EXPECT_TRUE(result.outcome.done()) << result.outcome.text();
  EXPECT_EQ(host.files.at("C:\\T\\a.bin"), repeated + repeated);
  EXPECT_EQ(result.engine_command, "Engine.exe*");

  // A changed byte the checksum sees: the Bad CRC path, before any entry.
  Bytes changed = LzmaLayout().Mark().Block(sound).Finish();
  // A byte 40 bytes before the trailer is flipped without restoring the checksum. The run must
  // stop on the checksum's own text before writing anything.
  changed[changed.size() - 74 - 40] ^= 1;
  fixture::MemoryExtractionHost checked;
  checked.parts["D:\\setup.exe"] = changed;
  const package::ExtractResult bad_crc = package::ExtractPackage(Request(), checked);
  EXPECT_FALSE(bad_crc.verdict);
  EXPECT_EQ(bad_crc.outcome.text(), package::kBadChecksumText) << "the checksum's own words, not damage";
  EXPECT_TRUE(checked.files.empty());
}

TEST_F(LzmaPackage, InfoListsTheStreamsAndTheirEntries) {
  fixture::MemoryExtractionHost host;
  const pack::BuildResult built = Build(
      {{"a.txt", "hello"}, {"b.txt", ""}, {"Engine.exe", fixture::Noise(500, 2)}}, LzmaProject(true), host);
  std::ostringstream out;
  // Exit code 0 for a sound package, with the options, the mark, each entry and the stream's
  // totals listed.
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(built.parts[0], out)), 0) << out.str();
  const std::string text = out.str();
  for (const char* line :
       {"options:\n  Compression=lzma\n", "  LZMA mark (older stubs stop here)\n",
        "  entry a.txt  5 bytes, lzma stream 1, date ", "  entry b.txt  0 bytes, lzma stream 1, ",
        "  entry Engine.exe*  500 bytes, lzma stream 1, ", "  lzma stream 1: 3 entries, ",
        "package is sound"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_NE(
      pack::BuildSummary(built, LzmaProject(true)).find("(LZMA, dictionary 65,536 bytes, solid: 1 stream)"),
      std::string::npos)
      << pack::BuildSummary(built, LzmaProject(true));

  // A cut stream: info says so and exits 4.
  std::string bytes = ReadFile("setup.exe");
  // A bit is flipped 3 bytes before the trailer, and the file is not re-checksummed. Info must
  // then exit with 4 and say DAMAGED.
  bytes[bytes.size() - 74 - 3] ^= 0x40;
  WriteFile("setup.exe", bytes);
  out.str("");
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(built.parts[0], out)), 4) << out.str();
  EXPECT_NE(out.str().find("DAMAGED"), std::string::npos) << out.str();
}
