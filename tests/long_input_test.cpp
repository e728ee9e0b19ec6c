// Reading input far larger than any real setup carries, as an attacker may
// hand it over: a package whose language block holds megabytes of tiny
// sections, a command line of ten thousand switches, a message text full of
// tags. Every reader must get through such input in time that grows with its
// size; one that started again from the front for every item would not end
// within this test's time-out. No timing is asserted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "package/file_info.h"
#include "package/language_selection.h"
#include "package_fixture.h"
#include "package_info.h"
#include "package_writer.h"
#include "ui/language_names.h"
#include "ui/rich_text.h"
#include "util/command_line.h"
#include "util/delimited_list.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlockBytes = 4u << 20;

// Tiny sections named "S0", "S1" ...: no language is called like that.
std::vector<pack::LanguageSection> TinySections(size_t block_bytes) {
  std::vector<pack::LanguageSection> sections;
  for (size_t bytes = 1; bytes < block_bytes;) {
    pack::LanguageSection section{"S" + std::to_string(sections.size()), {{"s0", "x"}}};
    bytes += section.name.size() + 8;
    sections.push_back(std::move(section));
  }
  return sections;
}

// A setup file written by the builder into `folder`: a fake stub, an engine
// of a few bytes and these language sections.
std::string WriteSetupFile(const fs::path& folder, std::vector<pack::LanguageSection> languages) {
  fs::create_directories(folder / "files");
  std::ofstream(folder / "files" / "Engine.exe", std::ios::binary) << "engine";
  const fixture::Bytes stub = fixture::FakeStub(2048);
  std::ofstream(folder / "stub.exe", std::ios::binary)
      .write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
  pack::BuildRequest request;
  request.stub_path = (folder / "stub.exe").string();
  request.files_folder = (folder / "files").string();
  request.output_path = (folder / "setup.exe").string();
  request.project.languages = std::move(languages);
  request.seed = 42;
  const auto built = pack::BuildPackage(request);
  EXPECT_TRUE(built) << (built ? "" : built.error().message);
  return request.output_path;
}

class LongInputTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(folder_); }

  const fs::path folder_ =
      fs::temp_directory_path() /
      ("dunvex-long-input-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(LongInputTest, LanguageBlockOfManyTinySections) {
  std::vector<pack::LanguageSection> sections = TinySections(kBlockBytes);
  const size_t count = sections.size();
  const std::string path = WriteSetupFile(folder_, std::move(sections));
  const TGFileInfo info(path);
  ASSERT_GE(info.LanguageBlock().size(), kBlockBytes);
  EXPECT_EQ(SUB::Count(info.LanguageBlock()), static_cast<int>(count));

  // Neither the user's language nor English: both searches walk the whole
  // block and every lookup gives its default.
  EXPECT_EQ(info.LangString("s0", "default"), "default");
  package::LanguageSelection selection;
  EXPECT_EQ(selection.LangString(info.LanguageBlock(), UserLanguageName(), "s0", "default"), "default");
  EXPECT_EQ(selection.Section(info.LanguageBlock(), UserLanguageName()), "*");

  std::ostringstream out;
  EXPECT_EQ(pack::ToInt(pack::PrintPackageInfo(path, out)), 0);
  EXPECT_NE(out.str().find("languages: " + std::to_string(count) + "\n"), std::string::npos);
  EXPECT_NE(out.str().find("  S" + std::to_string(count - 1) + ": 1 text\n"), std::string::npos);
}

TEST_F(LongInputTest, LongSectionAfterManyTinyOnes) {
  std::vector<pack::LanguageSection> sections = TinySections(kBlockBytes / 2);
  pack::LanguageSection english{"English", {}};
  for (int i = 0; english.entries.size() * 12 < kBlockBytes / 2; ++i) {
    english.entries.emplace_back("k" + std::to_string(i), "v" + std::to_string(i));
  }
  const std::string last_key = english.entries.back().first;
  const std::string last_value = english.entries.back().second;
  sections.push_back(std::move(english));
  const TGFileInfo info(WriteSetupFile(folder_, std::move(sections)));

  package::LanguageSelection selection;
  EXPECT_EQ(selection.LangString(info.LanguageBlock(), "GERMAN", last_key, "default"), last_value);
  EXPECT_EQ(selection.LangString(info.LanguageBlock(), "GERMAN", "K0", "default"), "v0");
  EXPECT_EQ(selection.LangString(info.LanguageBlock(), "GERMAN", "missing", "default"), "default");
}

TEST(LongInput, CommandLineOfTenThousandSwitches) {
  constexpr int kSwitches = 10000;
  const std::string exe = "C:\\Program Files\\App\\Setup.exe";
  std::string line = "\"" + exe + "\"";
  for (int i = 0; i < kSwitches; ++i) {
    line += " /K" + std::to_string(i) + "=\"v " + std::to_string(i) + "\"";
  }
  line += " /SpanCdLvl=3 /hide";
  const std::string tail = CommandLineTail(line, exe);
  ASSERT_EQ(tail.substr(0, 8), "/K0=\"v 0");

  // A thousand switches read one by one, as callers read them: each read
  // takes the whole line, and one that is quadratic in it takes minutes.
  for (int i = 0; i < kSwitches; i += 10) {
    const std::string name = "/K" + std::to_string(i) + "=";
    ASSERT_EQ(SwitchValue(tail, name, "none"), "v " + std::to_string(i)) << name;
    ASSERT_TRUE(HasSwitch(tail, name + "\"v")) << name;
  }
  EXPECT_EQ(SwitchValue(tail, "/K9999=", "none"), "v 9999");
  EXPECT_EQ(SwitchValue(tail, "/missing=", "none"), "none");
  EXPECT_EQ(SwitchInt64(tail, "/SpanCdLvl=", 1), 3);
  EXPECT_TRUE(HasSwitch(tail, "/HIDE"));
  EXPECT_FALSE(HasSwitch(tail, "/K"));
  EXPECT_EQ(SUB::Count(SwitchList(tail, '/')), kSwitches + 3);
  EXPECT_EQ(RemoveSwitch(tail, "/SpanCdLvl=").find("SpanCdLvl"), std::string::npos);
}

TEST(LongInput, MessageTextFullOfTags) {
  constexpr size_t kPieces = kBlockBytes / 9;
  std::string text;
  std::string plain;
  for (size_t i = 0; i < kPieces; ++i) {
    text += "<b>a</B> ";
    plain += "a ";
  }
  const RichText parsed = ParseRichText(text);
  EXPECT_EQ(parsed.plain, plain);
  ASSERT_EQ(parsed.starts.size(), kPieces);
  EXPECT_EQ(parsed.starts.back(), static_cast<uint16_t>(2 * (kPieces - 1)));
  EXPECT_EQ(parsed.ends.back(), static_cast<uint16_t>(2 * (kPieces - 1) + 1));
  // A stray "</B>" in front closes nothing, and no run is recorded after it.
  const RichText stray = ParseRichText("</B>" + text);
  EXPECT_EQ(stray.plain, plain);
  EXPECT_TRUE(stray.starts.empty());
}

}  // namespace
