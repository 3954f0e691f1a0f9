// The welcome clip's document read by a real rich edit control, as the
// first start stores it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "categories/category_store.h"
#include "ui/rich_edit.h"
#include "ui/window.h"

namespace {

TEST(CategoriesWelcome, RichEditReadsTheWholeDocument) {
  ASSERT_TRUE(ui::LoadRichEditLibrary());
  ui::UniqueWindow edit(CreateWindowExW(0, L"RICHEDIT50W", L"", ES_MULTILINE, 0, 0, 400, 300,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  ASSERT_TRUE(edit);
  ASSERT_TRUE(ui::SetTextMode(edit.Get(), true));
  const std::string rtf = categories::WelcomeDocumentRtf();
  ASSERT_TRUE(ui::LoadRtf(edit.Get(), ui::RichBytes(rtf.begin(), rtf.end())));
  const std::string text = ui::GetPlainText(edit.Get());

  // Headings and body as text, nothing of the markup left over.
  EXPECT_EQ(text.rfind("Welcome to Stashling\r\nOverview\r\n", 0), 0u) << text;
  for (const char* markup : {"\\", "{", "}", "rtf", "fonttbl", "Arial;"}) {
    EXPECT_EQ(text.find(markup), std::string::npos) << markup;
  }
  // The escapes came through as the characters they stand for.
  for (const char* piece : {"\xE2\x80\x9C"
                            "Clip\xE2\x80\x9D",
                            "\xE2\x80\x9C"
                            "Comments\xE2\x80\x9D",
                            "\xE2\x80\x9CWeb Browser\xE2\x80\x9D", "clip \xE2\x80\x94 a piece"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  EXPECT_NE(text.find("choose Tools, then Options."), std::string::npos);
  // About a page: a heading, a subheading and nine paragraphs.
  int paragraphs = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++paragraphs;
  EXPECT_GE(paragraphs, 10);
  EXPECT_LE(paragraphs, 12);
  EXPECT_GT(ui::CharacterCount(edit.Get()), 2000);
  EXPECT_LT(ui::CharacterCount(edit.Get()), 4000);
}

}  // namespace
