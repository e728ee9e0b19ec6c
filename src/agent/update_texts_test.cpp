// The update's texts: which message texts each prompt is made of, and where
// PROG_NAME is replaced.
#include "agent/update_texts.h"

#include <gtest/gtest.h>

namespace {

UpdateTexts Texts() {
  UpdateTexts texts;
  // Each text carries its own key and a PROG_NAME, so a composed text shows which keys went into
  // it and whether the name was replaced.
  for (int key = 11; key <= 20; ++key) texts.Set(key, "[" + std::to_string(key) + " PROG_NAME]");
  return texts;
}

TEST(UpdateTexts, PromptsAreMadeOfTheirParts) {
  const UpdateTexts texts = Texts();
  EXPECT_EQ(texts.DownloadText(false, false, "Editor"), "[11 Editor][12 Editor]");
  EXPECT_EQ(texts.DownloadText(false, true, "Editor"), "[11 Editor][13 Editor]");
  EXPECT_EQ(texts.DownloadText(true, false, "Editor"), "[11 Editor][18 Editor]");
  EXPECT_EQ(texts.DownloadText(true, true, "Editor"), "[11 Editor][19 Editor]");
  EXPECT_EQ(texts.InstallText(false, "Editor"), "[14 Editor]");
  EXPECT_EQ(texts.InstallText(true, "Editor"), "[20 Editor]");
  // The close request puts the file name it is given where PROG_NAME stood.
  EXPECT_EQ(texts.CloseRequest("Editor.exe"), "[15 Editor.exe]") << "the running program's file name";
  EXPECT_EQ(texts.FinishText(false, "Editor"), "[16 Editor]");
  EXPECT_EQ(texts.FinishText(true, "Editor"), "[16 Editor][17 PROG_NAME]") << "s17 keeps its PROG_NAME";
}

TEST(UpdateTexts, MissingTextsAreEmpty) {
  UpdateTexts texts;
  texts.Set(11, "A");
  // Key 99 lies outside 11 to 20 and is ignored.
  texts.Set(99, "ignored");
  // s12 was never set and is empty, so only "A" remains.
  EXPECT_EQ(texts.DownloadText(false, false, "x"), "A");
  // Neither s16 nor s17 was set, so even with the restart question the text is empty.
  EXPECT_EQ(texts.FinishText(true, "x"), "");
}

}  // namespace
