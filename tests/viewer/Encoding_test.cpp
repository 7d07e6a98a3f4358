// Documents in UTF-8 and UTF-16 in the main window: read as their Windows-1251
// twins are, filtered alike, and telling the encoding they were read in.
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "tests/support/EncodedNotes.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/DocumentTable.h"

using namespace viewer;
using namespace viewer::test;

class Encoding : public TViewerTest {
 protected:
  // The hint the tab at Index shows when the mouse rests on it.
  std::string TabHint(int index) {
    TTabControl* tabs = Form->TabControl;
    const QPoint at = tabs->TabRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, tabs->mapToGlobal(at));
    QApplication::sendEvent(tabs, &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  }
};

TEST_F(Encoding, EveryEncodingFiltersAsTheWindows1251Twin) {
  struct TResult {
    std::string Whole, Text, Red, Counts;
  };
  const std::vector<std::pair<std::string, bool>> keys = {
      {"КОТ", false}, {"ПЁС КОТ", false}, {"ЁЛКА", false}, {"СЕРЫЙ КОТ", true}};
  std::vector<TResult> want;
  int n = 0;
  for (const auto& notes : darvena::test::EncodedNotes()) {
    if (notes.NeedsOption) continue;  // the window reads by the bytes alone
    SCOPED_TRACE(notes.Name + std::string(" #") + std::to_string(n));
    const std::string name = "notes" + std::to_string(n++) + ".txt";
    ASSERT_TRUE(OpenText(name, notes.Bytes));
    const std::string whole = EditorText();
    for (std::size_t k = 0; k < keys.size(); ++k) {
      SCOPED_TRACE(keys[k].first);
      if (Form->WholeCheckBox->isChecked() != keys[k].second) Click(Form->WholeCheckBox);
      EraseKey();
      Type(keys[k].first);
      PressEnter();
      const TResult got{whole, EditorText(), RedText(), Counts()};
      if (want.size() < keys.size()) {
        // The Windows-1251 document comes first and sets what every other must show.
        EXPECT_FALSE(got.Red.empty());
        want.push_back(got);
        continue;
      }
      EXPECT_EQ(got.Whole, want[k].Whole);
      EXPECT_EQ(got.Text, want[k].Text);
      EXPECT_EQ(got.Red, want[k].Red);
      EXPECT_EQ(got.Counts, want[k].Counts);
    }
  }
  ASSERT_EQ(want.size(), keys.size());
  EXPECT_EQ(want[0].Whole, darvena::test::RussianNotes());
  // Each tab tells the encoding its document was read in.
  const char* hints[] = {"Кодировка: Windows-1251", "Кодировка: UTF-8", "Кодировка: UTF-8 BOM",
                         "Кодировка: UTF-16 LE", "Кодировка: UTF-16 BE"};
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(TabHint(k), hints[k]);
}

TEST_F(Encoding, CharactersTheCodePageLacksAreReplacedAndCounted) {
  TStatusTexts status(Progress->Text);
  ASSERT_TRUE(OpenText("greek.txt", "Кот и αβγ 😀\r\nпёс"));
  EXPECT_EQ(EditorText(), "Кот и ??? ?\r\nпёс");
  EXPECT_EQ(status.texts,
            (std::vector<std::string>{"Загружается файл greek.txt...",
                                      "Загружается файл greek.txt (UTF-8, не показано символов: 4 "
                                      "(вместо них «?»))..."}));
  EXPECT_EQ(TabHint(0), "Кодировка: UTF-8, не показано символов: 4 (вместо них «?»)");
  EXPECT_TRUE(Boxes().empty());
  // Filtering goes by the text as shown.
  Type("ПЁС");
  PressEnter();
  EXPECT_EQ(RedText(), "пёс");
  // Rich text is read by its own rules: no hint, and its bytes are not looked at.
  ASSERT_TRUE(OpenText("letter.rtf",
                       "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \xD0\xBA\\par}"));
  EXPECT_EQ(EditorText(), "Рє\r\n");
  EXPECT_EQ(TabHint(1), "");
}
