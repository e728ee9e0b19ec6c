// Parsing of project descriptions, and the errors and warnings a publisher
// sees.
#include "project.h"

#include <gtest/gtest.h>

#include "language_check.h"
#include "pack_test_folder.h"

// One project that uses every section kind, checked field by field, with the recorded line of a
// key.
TEST(Project, ReadsEverySection) {
  const std::string text =
      "# comment\n"
      "[package]\n"
      "files = app\n"
      "engine = Engine.exe\n"
      "engine_arguments = /X /Y\n"
      "compression = stored\n"
      "entry_size = 1000\n"
      "part_size = 50000\n"
      "flags = ShowBusyBar, AgentLog\n"
      "create_agent = yes\n"
      "checksum = no\n"
      "code_page = 1251\n"
      "pauses = None\n"
      "[agent]\n"
      "UpdateURL = https://example.test/u/\n"
      "InfoFileName = App.info\n"
      "AgentExeName = AppAgent.exe\n"
      "ProductToken = P1\n"
      "[web]\n"
      "Token = W1\n"
      "SetupSize = 123\n"
      "[branding]\n"
      "icon = app.ico\n"
      "product_name = Beispiel Ä\n"
      "company = Example Ltd\n"
      "version = 2.5\n"
      "description = Setup\n"
      "copyright = (c) 2024\n"
      "[language English]\n"
      "s0 = Hello <B>World</B>\n"
      "BtnText = |&OK|&Cancel|\n"
      "[language German]\n"
      "s0 = Hallo\n";
  std::vector<std::string> warnings;
  auto p = pack::ParseProject(text, &warnings);
  ASSERT_TRUE(p) << fixture::Message(p);
  // The streamed message is evaluated only when the check fails, and that is only when the list is
  // not empty, so warnings[0] exists whenever it is read.
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(p->files_folder, "app");
  EXPECT_EQ(p->engine_arguments, "/X /Y");
  // compression = stored turns compression off.
  EXPECT_FALSE(p->compress);
  EXPECT_EQ(p->entry_size, 1000u);
  EXPECT_EQ(p->part_size, 50000u);
  // The two named flags are joined: ShowBusyBar and AgentLog together give 0x18.
  EXPECT_EQ(p->flags, 0x18);
  EXPECT_TRUE(p->create_agent);
  EXPECT_FALSE(p->checksum);
  EXPECT_EQ(p->code_page, 1251);
  // "None" in capitals is accepted, so the pauses value is compared without case.
  EXPECT_TRUE(p->no_pauses);
  // This second project writes an engine key, because a [package] without one is refused (see the
  // error cases).
  EXPECT_FALSE(pack::ParseProject("[package]\nengine = E.exe\npauses = specified\n")->no_pauses);
  // Any key in [agent] or [web] marks that list as present.
  EXPECT_TRUE(p->has_agent_list);
  EXPECT_EQ(p->product_token, "P1");
  EXPECT_TRUE(p->has_web_list);
  EXPECT_EQ(p->web_setup_size, "123");
  EXPECT_EQ(p->branding.icon, "app.ico");
  // Branding texts stay UTF-8 here; only language sections and list items are converted to a code
  // page.
  EXPECT_EQ(p->branding.product_name, "Beispiel Ä");
  EXPECT_EQ(p->branding.version, "2.5");
  // A version of two numbers fills the first two slots and leaves the others at zero.
  EXPECT_EQ(p->branding.version_numbers, (std::array<uint16_t, 4>{2, 5, 0, 0}));
  EXPECT_TRUE(p->branding.HasVersionInfo());
  ASSERT_EQ(p->languages.size(), 2u);
  EXPECT_EQ(p->languages[0].name, "English");
  // Entry 1 is BtnText. Its '|' characters are kept in a language value, while a list item with
  // '|' is an error.
  EXPECT_EQ(p->languages[0].entries[1].second, "|&OK|&Cancel|");
  EXPECT_EQ(p->languages[1].entries[0].second, "Hallo");
  EXPECT_EQ(p->LineOf("package.part_size"), "line 8: ");
  EXPECT_EQ(p->LineOf("package.level"), "");
}

TEST(Project, ErrorsNameTheLineAndWhatIsValid) {
  // Each input is paired with the whole message it must give. Keys and section names are compared
  // without case ("LEVEL" against "level", "GERMAN " against "German" after trimming), and the
  // missing-engine error names no line because no line holds the missing key.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"s0 = x\n", "line 1: the key s0 stands outside a section: put it under its section, e.g. [package]"},
      {"[package]\nfiles\n", "line 2: expected key = value, or a [section]: files"},
      {"[package]\nflags = ShowBusyBar AlwaysConfirmTmp\n",
       "line 2: bad value for flags: AlwaysConfirmTmp is no flag (did you mean AlwaysConfirmTemp? valid: "
       "AlwaysConfirmTemp DiskSpanRelaunch ShowBusyBar AgentLog)"},
      {"[package]\nflags = Spanned\n",
       "line 2: bad value for flags: Spanned is no flag (the builder sets Spanned itself when part_size is "
       "given; "
       "valid: AlwaysConfirmTemp DiskSpanRelaunch ShowBusyBar AgentLog)"},
      {"[package]\nlevel = 12\n", "line 2: bad value for level: 12 (valid: a whole number from 0 to 9)"},
      {"[package]\ncompression = xz\n",
       "line 2: bad value for compression: xz (valid: zlib, lzma or stored)"},
      {"[package]\nentry_size = 0\n",
       "line 2: bad value for entry_size: 0 (valid: a whole number of bytes from 1 to 1,073,741,824)"},
      {"[package]\npart_size = -5\n",
       "line 2: bad value for part_size: -5 (valid: 0 for one file, or the most bytes of a part)"},
      {"[package]\ncreate_agent = maybe\n", "line 2: bad value for create_agent: maybe (valid: yes or no)"},
      {"[package]\npauses = no\n",
       "line 2: bad value for pauses: no (valid: specified (the setup's usual pauses) or none (no pause that "
       "waits for nothing))"},
      {"[package]\ncode_page = 65001\n",
       "line 2: bad value for code_page: 65001 (valid: a Windows code page: 874 932 936 949 950 1250 1251 "
       "1252 "
       "1253 1254 1255 1256 1257 1258)"},
      {"[package]\nengine = A.exe\nlevel = 1\nLEVEL = 2\n",
       "line 4: LEVEL is given twice in [package] (first at line 3)"},
      {"[agent]\nUpdateURL = a|b\n", "line 2: list items cannot hold '|'"},
      {"[web]\nSetupSize = 50MB\n",
       "line 2: bad value for SetupSize: 50MB (valid: the full setup file's size in bytes, a whole number)"},
      {"[other]\n",
       "line 1: unknown section [other] (valid: [package] [agent] [web] [branding] [publish] [original] "
       "[language NAME])"},
      {"[publsh]\n",
       "line 1: unknown section [publsh] (did you mean publish? valid: [package] [agent] [web] [branding] "
       "[publish] "
       "[original] [language NAME])"},
      {"[package\n", "line 1: section header without ']'"},
      {"[package]\ncolour = red\n",
       "line 2: unknown key colour in [package] (valid: files engine engine_arguments compression level "
       "solid "
       "dictionary entry_size part_size flags code_page web_setup confirm_download create_agent agent_mode "
       "checksum pauses)"},
      {"[package]\nengine = E.exe\n[language German]\n[language english]\n[language GERMAN ]\n",
       "line 5: [language GERMAN] is given twice (first at line 3): write each section once"},
      {"[package]\nengine = E.exe\n[package]\n",
       "line 3: [package] is given twice (first at line 1): write each section once"},
      {"[package]\nfiles = app\n",
       "[package] has no engine key: name the setup engine among the files, e.g. engine = Engine.exe"},
      {"[package]\nengine = E.exe\n[language English]\n[language Englisch]\n",
       "line 4: no user's language is called \"Englisch\", so the stub never chooses this section (did you "
       "mean "
       "ENGLISH? names: docs/project-format.md)"},
      // The stub's table has SERBIAN, but no language identifier leads to it.
      {"[package]\nengine = E.exe\n[language English]\n[language Serbian]\n",
       "line 4: no user's language is called \"Serbian\", so the stub never chooses this section (did you "
       "mean "
       "SERBIAN(CYRILIC) or SERBIAN(LATIN)? names: docs/project-format.md)"},
      {"[package]\nengine = E.exe\n[language English]\nCharset = Hebrew\n",
       "line 4: bad value for Charset: Hebrew (valid: a whole number from 0 to 255: 0 Western, 177 Hebrew, "
       "178 "
       "Arabic ...)"},
      {"[package]\nengine = E.exe\n[language English]\ns0 = a\nS0 = b\n",
       "line 5: S0 is given twice in [language English] (first at line 4)"},
      {"[branding]\nversion = 1.2.3.4.5\n",
       "line 2: bad value for version: 1.2.3.4.5 (valid: one to four numbers from 0 to 65535 with dots, e.g. "
       "1.2.0.0)"},
      {"[branding]\nversion = 1.70000\n",
       "line 2: bad value for version: 1.70000 (valid: one to four numbers from 0 to 65535 with dots, e.g. "
       "1.2.0.0)"},
      {"[branding]\ncompany = Caf\xE9\n", "line 2: company is not UTF-8 text"},
  };
  // Each case must fail with exactly this text, so a change in any message's wording must be made
  // here too.
  for (const auto& c : cases) {
    const auto project = pack::ParseProject(c.text);
    EXPECT_FALSE(project) << c.text;
    EXPECT_EQ(fixture::Message(project), c.error) << c.text;
  }
}

// Each of these projects still parses, but gives exactly one warning.
TEST(Project, WarnsWhereThePublisherMayMeanIt) {
  struct Case {
    const char* text;
    const char* warning;
  } cases[] = {
      {"[package]\nengine = E.exe\n",
       "no [language NAME] section: the setup shows the stub's built-in English texts (its title \"Dunvex "
       "Installation Suite\")"},
      {"[package]\nengine = E.exe\n[language Default]\ns0 = x\n",
       "line 3: no user's language is called \"Default\"; as the only section it is shown to every user "
       "(names: "},
      {"[package]\nengine = E.exe\n[language English]\nTitel = x\n",
       "line 4: the stub never looks up the key Titel (keys: s0 s1 "},
      {"[package]\nengine = E.exe\n[language English]\nFontNme = x\n",
       "line 4: the stub never looks up the key FontNme (did you mean FontName? keys: "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    const auto project = pack::ParseProject(c.text, &warnings);
    EXPECT_TRUE(project) << fixture::Message(project);
    ASSERT_EQ(warnings.size(), 1u) << c.text;
    // rfind with position 0 matches only at the start, so only the beginning of the warning is
    // pinned and the list of names after it can change.
    EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
  }
}

TEST(Project, AWebStubNeedsNoEngine) {
  // web_setup = yes lifts the need for an engine key, which a plain [package] has to have.
  const auto project = pack::ParseProject("[package]\nweb_setup = yes\n[language English]\n");
  EXPECT_TRUE(project) << fixture::Message(project);
}

TEST(Project, LanguageNamesAreTheOnesTheStubCanChoose) {
  const auto& names = pack::SelectableLanguageNames();
  // Names are trimmed and compared without case.
  EXPECT_TRUE(pack::IsSelectableLanguageName(" german "));
  EXPECT_TRUE(pack::IsSelectableLanguageName("Chinese(Traditional)"));
  // Plain "Serbian" is not in the list, which agrees with the error case that suggests its two
  // written forms.
  EXPECT_FALSE(pack::IsSelectableLanguageName("Serbian"));
  // The test pins the list at 50 names.
  EXPECT_EQ(names.size(), 50u);
}
