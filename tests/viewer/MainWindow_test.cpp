// The main window's controls and flows, driven by the keyboard and the mouse.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "tests/viewer/ViewerFixture.h"
#include "viewer/DocumentTable.h"

using namespace viewer;
using namespace viewer::test;

// Drives the main window through simulated clicks, key presses, wheel and context-menu events, and
// checks its controls against the per-document records in Docs, where CurDoc counts from 1 while
// tab indexes count from 0. The tests cover the empty window's actions, applying a key and getting
// the whole text back, the mode and whole-word options, restoring each document's settings on a
// tab switch, keyboard navigation and the line counts. Several tests queue a zero-delay timer just
// before a blocking call such as PressEnter or Open. Its lambda then runs while Busy or Loading is
// set, which shows that tab switches, closes and option changes are refused at that moment.
class MainWindow : public TViewerTest {
 protected:
  void SelectTab(int index) {
    // Clicks the centre of the tab's rectangle rather than setting the index directly, so the tab
    // control's own mouse handling runs, including its refusal while a run or load is going on.
    QTest::mouseClick(Form->TabControl, Qt::LeftButton, {},
                      Form->TabControl->TabRect(index).center());
  }
};

TEST_F(MainWindow, EmptyWindowAndActions) {
  EXPECT_EQ(Form->windowTitle().toStdString(), "Дарвена");
  EXPECT_FALSE(Form->Editor->isEnabled());
  EXPECT_FALSE(Form->KeyPanel->isVisible());
  EXPECT_FALSE(Form->TabControl->isVisible());
  // Each row gives an action, its caption, tooltip and shortcut list, and whether it is enabled
  // with no document open; here only open, exit, about and settings are.
  struct TCase {
    QAction* action;
    const char* caption;
    const char* hint;
    const char* keys;
    bool enabled;
  } cases[] = {
      {Form->FileOpenCmd, "Открыть файл", "Загрузить документ из файла", "Ctrl+O", true},
      {Form->CloseCmd, "Закрыть окно", "Закрыть текущее окно", "Alt+X", false},
      {Form->ExitCmd, "Выход из программы", "Выйти из программы", "Alt+F4", true},
      {Form->CloseAllCmd, "Закрыть все окна", "Закрыть все окна", "", false},
      {Form->SelectAllCmd, "Выделить всё", "Выделить весь текст", "Ctrl+A", false},
      {Form->CopyCmd, "Копировать", "Копировать выделенное в буфер", "Ctrl+C; Ctrl+Ins", false},
      {Form->AboutCmd, "О программе...", "Сведения о программе", "F1", true},
      {Form->ToolsCmd, "&Настройки", "Настройка параметров", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.action->text().toStdString(), c.caption);
    EXPECT_EQ(c.action->toolTip().toStdString(), c.hint);
    // listToString joins several shortcuts with "; ", as the copy row shows with its two keys.
    EXPECT_EQ(QKeySequence::listToString(c.action->shortcuts()).toStdString(), c.keys);
    EXPECT_EQ(c.action->isEnabled(), c.enabled);
    EXPECT_FALSE(c.action->icon().pixmap(16, 16).isNull());
  }
  // The default size is 775 by 512.
  EXPECT_EQ(Form->size(), QSize(775, 512));
}

TEST_F(MainWindow, ApplyButtonAndWholeTextComingBack) {
  ASSERT_TRUE(OpenText("n.txt", A("кот\r\nпёс\r\nкот")));
  Click(Form->StringRadioButton);
  EXPECT_FALSE(Form->FilterBitBtn->isVisible());
  Type("к");
  // Letters are upper-cased as they are typed, and the first one already makes the apply button
  // visible before Enter is pressed.
  EXPECT_EQ(Form->KeyEdit->text().toStdString(), "К");  // upper case as typed
  EXPECT_TRUE(Form->FilterBitBtn->isVisible());
  Type("от");
  PressEnter();
  // In line mode the two lines holding "кот" stay; the last one had no line break and gets none
  // added.
  EXPECT_EQ(EditorText(), "кот\r\nкот");
  // Counts shows the lines displayed and, once a key is applied, the number of matches on a second
  // line.
  EXPECT_EQ(Counts(), "Строк: 2\nНайдено: 2");
  // The whole-text button shows the text and keeps the key ready.
  Click(Form->WholeTextBitBtn);
  EXPECT_EQ(EditorText(), "кот\r\nпёс\r\nкот");
  EXPECT_EQ(Form->KeyEdit->text().toStdString(), "КОТ");
  EXPECT_TRUE(Form->FilterBitBtn->isVisible());
  EXPECT_FALSE(Form->WholeTextBitBtn->isVisible());
  PressEnter();
  EXPECT_EQ(EditorText(), "кот\r\nкот");
  // Emptying the key brings the whole text back at once.
  EraseKey();
  // Emptying the key restores the text without Enter, and the found line drops out of the counts.
  EXPECT_FALSE(Form->FilterBitBtn->isVisible());
  EXPECT_EQ(EditorText(), "кот\r\nпёс\r\nкот");
  EXPECT_EQ(Counts(), "Строк: 3");
}

TEST_F(MainWindow, RadioButtonsRefilter) {
  ASSERT_TRUE(OpenText("r.txt", A("кот\r\nмышь\r\n\r\nпёс")));
  // A newly opened document starts in paragraph mode.
  ASSERT_TRUE(Docs[CurDoc].BlockFilter);
  // With an empty key a click only changes the mode.
  Click(Form->StringRadioButton);
  EXPECT_FALSE(Docs[CurDoc].BlockFilter);
  EXPECT_TRUE(Docs[CurDoc].ShowsWholeText);
  Type("КОТ");
  Click(Form->ParaRadioButton);  // filters at once, in paragraphs
  // Paragraphs are split by blank lines, so "кот\r\nмышь" is one paragraph and both of its lines
  // stay; in line mode only "кот\r\n" is left.
  EXPECT_EQ(EditorText(), "кот\r\nмышь");
  Click(Form->StringRadioButton);
  EXPECT_EQ(EditorText(), "кот\r\n");
  // The button already checked does nothing.
  const std::string before = Docs[CurDoc].Filtered.Bytes();
  Click(Form->StringRadioButton);
  EXPECT_EQ(Docs[CurDoc].Filtered.Bytes(), before);
  EXPECT_EQ(EditorText(), "кот\r\n");
}

TEST_F(MainWindow, LabelTogglesTheWholeWordBox) {
  ASSERT_TRUE(OpenText("w.txt", "x"));
  Type("X");
  PressEnter();
  // The key is applied first so that the apply button is hidden, and the option change alone is
  // what shows it again.
  ASSERT_FALSE(Form->FilterBitBtn->isVisible());
  Click(Form->WholeCheckLabel);
  EXPECT_TRUE(Form->WholeCheckBox->isChecked());
  EXPECT_TRUE(Docs[CurDoc].WholeWord);
  // The label's style is red while the box is checked and grey while it is not.
  EXPECT_TRUE(Form->WholeCheckLabel->styleSheet().contains("255, 0, 0"));
  EXPECT_TRUE(Form->FilterBitBtn->isVisible());  // the option is applied by the button
  Click(Form->WholeCheckLabel);
  EXPECT_FALSE(Form->WholeCheckBox->isChecked());
  EXPECT_TRUE(Form->WholeCheckLabel->styleSheet().contains("128, 128, 128"));
}

TEST_F(MainWindow, TabSwitchRestoresTheDocument) {
  ASSERT_TRUE(OpenText("one.txt", A("кот\r\nпёс")));
  Click(Form->StringRadioButton);
  Click(Form->WholeCheckLabel);
  Click(Form->WordWrapCheckBox);  // wrap off
  Type("КОТ");
  PressEnter();
  ASSERT_EQ(EditorText(), "кот\r\n");
  ASSERT_TRUE(OpenText("two.txt", A("дом\r\n\r\nсад")));
  // Opening a second document resets the controls to their defaults: empty key, paragraph mode,
  // wrap on, whole-word box unchecked.
  EXPECT_EQ(Form->KeyEdit->text().toStdString(), "");
  EXPECT_FALSE(Form->WholeTextBitBtn->isVisible());
  EXPECT_TRUE(Form->ParaRadioButton->isChecked());
  EXPECT_TRUE(Form->WordWrapCheckBox->isChecked());
  EXPECT_FALSE(Form->WholeCheckBox->isChecked());
  EXPECT_TRUE(Form->WholeCheckLabel->styleSheet().contains("128, 128, 128"));
  // The title adds the file name without its extension, in quotes.
  EXPECT_EQ(Form->windowTitle().toStdString(), "Дарвена \"two\"");

  // Tab 0 holds document 1; switching back brings back its key, options, filter result and red
  // highlight.
  SelectTab(0);
  EXPECT_EQ(CurDoc, 1);
  EXPECT_EQ(Form->KeyEdit->text().toStdString(), "КОТ");
  EXPECT_TRUE(Form->StringRadioButton->isChecked());
  EXPECT_TRUE(Form->WholeCheckBox->isChecked());
  EXPECT_FALSE(Form->WordWrapCheckBox->isChecked());
  EXPECT_FALSE(Form->Editor->WordWrap());
  EXPECT_EQ(EditorText(), "кот\r\n");
  EXPECT_EQ(RedText(), "кот");
  EXPECT_TRUE(Form->WholeTextBitBtn->isVisible());
  EXPECT_EQ(Form->windowTitle().toStdString(), "Дарвена \"one\"");

  SelectTab(1);
  EXPECT_EQ(EditorText(), "дом\r\n\r\nсад");
  EXPECT_TRUE(Form->Editor->WordWrap());
}

TEST_F(MainWindow, ClonedKeyFollowsAcrossTabs) {
  // With the settings dialog's clone option on, the key typed in one document follows to the tab
  // switched to.
  Tools->CloneKeyCheckBox->setChecked(true);
  ASSERT_TRUE(OpenText("one.txt", A("кот")));
  ASSERT_TRUE(OpenText("two.txt", A("кот и пёс")));
  Type("ПЁС");
  SelectTab(0);
  EXPECT_EQ(Form->KeyEdit->text().toStdString(), "ПЁС");
  EXPECT_TRUE(Form->FilterBitBtn->isVisible());
  EXPECT_EQ(EditorText(), "кот");  // not applied until the button is pressed
  PressEnter();
  // Document 1 holds no "ПЁС", so the cloned key finds nothing once it is applied.
  EXPECT_EQ(Docs[1].Found, 0);
}

TEST_F(MainWindow, ShortcutsActOnTheDocumentFromTheKey) {
  ASSERT_TRUE(OpenText("s.txt", "some text"));
  Type("T");
  QTest::keyClick(Form->KeyEdit, Qt::Key_A, Qt::ControlModifier);
  // Ctrl+A typed in the key selects all 9 characters of the document, not the key's text, and
  // focus stays in the key.
  EXPECT_EQ(Form->Editor->SelLength(), 9);
  EXPECT_TRUE(Form->CopyCmd->isEnabled());
  EXPECT_TRUE(Form->KeyEdit->hasFocus());
  EXPECT_EQ(Form->KeyEdit->text().toStdString(), "T");
}

TEST_F(MainWindow, WheelOverTheKeyScrollsTheText) {
  std::string text;
  for (int k = 0; k < 500; ++k)
    text += "line " + std::to_string(k) + "\r\n";
  ASSERT_TRUE(OpenText("long.txt", text));
  ASSERT_EQ(Form->Editor->FirstVisibleOffset(), 0);
  const QPoint at(5, 5);
  // A delta of -120 is one notch down; the 500 lines give the editor room to scroll.
  QWheelEvent wheel(at, Form->KeyEdit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Form->KeyEdit, &wheel);
  EXPECT_GT(Form->Editor->FirstVisibleOffset(), 0);
}

TEST_F(MainWindow, ContextMenuOpensOnlyByARightClick) {
  ASSERT_TRUE(OpenText("c.txt", "text"));
  QWidget* view = Form->Editor->viewport();
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            view->mapToGlobal(QPoint(5, 5)));
  // A context-menu event from the keyboard is ignored; only a right click opens the popup.
  QApplication::sendEvent(view, &menuKey);
  EXPECT_FALSE(Form->PopupMenu1->isVisible());
  // Queued before the click, this checks that the popup is open and closes it so the test does not
  // leave it behind.
  QTimer::singleShot(0, Form->PopupMenu1, [this] {
    EXPECT_TRUE(Form->PopupMenu1->isVisible());
    Form->PopupMenu1->close();
  });
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
  QApplication::processEvents();
}

TEST_F(MainWindow, BusyRefusesTabSwitchesDuringARun) {
  ASSERT_TRUE(OpenText("one.txt", "one"));
  std::string text;
  // 2000 short lines make the run long enough to let messages through while Busy is set.
  for (int k = 0; k < 2000; ++k)
    text += "cat and dog\r\n";
  ASSERT_TRUE(OpenText("two.txt", text));
  Type("CAT");
  QTimer::singleShot(0, Form.get(), [this] {
    ASSERT_TRUE(Busy);
    SelectTab(0);
    Click(Form->ParaRadioButton);
    Form->CloseCmd->trigger();
  });
  PressEnter();
  // The tab switch, the mode click and the close were all refused: both documents remain, document
  // 2 stays current in line mode, and each of its lines gave one match.
  EXPECT_EQ(DocCount, 2);
  EXPECT_EQ(CurDoc, 2);
  EXPECT_EQ(Form->TabControl->TabIndex(), 1);
  EXPECT_FALSE(Docs[2].BlockFilter);
  EXPECT_TRUE(Form->StringRadioButton->isChecked());
  EXPECT_EQ(Docs[2].Found, 2000);
}

TEST_F(MainWindow, BusyRefusesChangesDuringALoad) {
  ASSERT_TRUE(OpenText("one.txt", "one"));
  ASSERT_TRUE(OpenText("two.txt", "two"));
  // WriteDoc only writes the file; Open loads it, and the queued lambda runs during that load.
  WriteDoc("three.txt", "three");
  // Runs when the load first lets messages through.
  QTimer::singleShot(0, Form.get(), [this] {
    ASSERT_TRUE(Loading);
    SelectTab(0);
    Form->CloseCmd->trigger();
    Form->CloseAllCmd->trigger();
    Click(Form->WordWrapCheckBox);
  });
  ASSERT_TRUE(Open("three.txt"));
  EXPECT_EQ(DocCount, 3);
  EXPECT_EQ(CurDoc, 3);
  EXPECT_EQ(Form->TabControl->TabIndex(), 2);
  EXPECT_EQ(EditorText(), "three");
  // The wrap click was refused, so both the new document and document 1 keep wrap on.
  EXPECT_TRUE(Docs[3].WordWrap);
  EXPECT_TRUE(Form->WordWrapCheckBox->isChecked());
  EXPECT_EQ(Docs[1].WordWrap, true);
}

// The window without the mouse: Tab leaves the text, the tab row takes the arrow
// keys, Ctrl+Tab and Ctrl+PgDn (with Shift, PgUp) go round the documents, Ctrl+F and
// Ctrl+L reach the key.
TEST_F(MainWindow, KeyboardMovesBetweenControlsAndDocuments) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    ASSERT_TRUE(OpenText(name, A(name)));
  SelectTab(0);
  ASSERT_EQ(CurDoc, 1);
  auto press = [](int key, Qt::KeyboardModifiers modifiers = {}) {
    // The key goes to whatever widget holds focus at that moment, as real typing would.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
  };

  Form->Editor->setFocus();
  // Tab leaves the editor for the key panel; Shift+Tab goes back to the editor, then to the tab
  // row.
  press(Qt::Key_Tab);
  EXPECT_FALSE(Form->Editor->hasFocus());
  EXPECT_TRUE(Form->KeyPanel->isAncestorOf(QApplication::focusWidget()));
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(Form->Editor->hasFocus());
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(Form->TabControl->hasFocus());

  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    int doc;
  } steps[] = {{Qt::Key_Right, {}, 2},
               {Qt::Key_Right, {}, 3},
               {Qt::Key_Right, {}, 3},
               {Qt::Key_Left, {}, 2},
               {Qt::Key_Home, {}, 1},
               {Qt::Key_End, {}, 3},
               {Qt::Key_Tab, Qt::ControlModifier, 1},
               {Qt::Key_Tab, Qt::ControlModifier, 2},
               {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
               {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3},
               {Qt::Key_PageDown, Qt::ControlModifier, 1},
               {Qt::Key_PageUp, Qt::ControlModifier, 3}};
  for (const auto& step : steps) {
    SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
    press(step.key, step.modifiers);
    EXPECT_EQ(CurDoc, step.doc);
    EXPECT_EQ(Form->TabControl->TabIndex(), step.doc - 1);
    // Each document was opened with its own file name as its text, so "abc"[doc - 1] plus ".txt"
    // names the one expected.
    EXPECT_EQ(EditorText(), std::string(1, "abc"[step.doc - 1]) + ".txt");
  }

  for (const Qt::Key key : {Qt::Key_F, Qt::Key_L}) {
    Form->Editor->setFocus();
    press(key, Qt::ControlModifier);
    EXPECT_TRUE(Form->KeyEdit->hasFocus());
  }
  // The shortcuts of the commands still act from the key.
  press(Qt::Key_A, Qt::ControlModifier);
  // The command shortcuts still reach the editor while focus is in the key.
  EXPECT_EQ(Form->Editor->SelLength(), Form->Editor->TextLength());
}

// The line counts shown come back with a document's whole text and its filter
// result, and follow the width its lines wrap at.
TEST_F(MainWindow, CountsFollowTheDocumentTheTextAndTheWidthShown) {
  std::string wrapping;
  for (int k = 0; k < 30; ++k) {
    // Each of the 30 lines is 24 seven-character words plus "cat", which is too long to fit on one
    // display line at the default width.
    for (int w = 0; w < 24; ++w)
      wrapping += "wwwwww ";
    wrapping += "cat\r\n";
  }
  wrapping += "dog\r\n";
  ASSERT_TRUE(OpenText("wrapping.txt", wrapping));
  ASSERT_TRUE(Form->Editor->WordWrap());
  const auto lines = [this] {
    const std::string counts = Counts();
    // Parses the number after the first space; stoi stops at the newline before any found line.
    return std::stoi(counts.substr(counts.find(' ') + 1));
  };
  const int narrow = lines();
  // The text has 31 lines, so any count above that comes from wrapping.
  EXPECT_GT(narrow, 31);  // the long lines wrap
  ASSERT_TRUE(OpenText("short.txt", "a\r\nb"));
  EXPECT_EQ(Counts(), "Строк: 2");

  const QSize size = Form->size();
  Form->resize(size.width() * 2, size.height());
  QApplication::processEvents();
  // The window was widened while document 2 was shown, so switching back must recount document 1
  // at the new width.
  SelectTab(0);
  const int wide = lines();
  EXPECT_LT(wide, narrow);
  Form->resize(size);
  QApplication::processEvents();
  EXPECT_EQ(lines(), narrow);

  Click(Form->StringRadioButton);
  Type("DOG");
  PressEnter();
  // The filter result's counts come back with their document after a tab switch.
  EXPECT_EQ(Counts(), "Строк: 1\nНайдено: 1");
  SelectTab(1);
  EXPECT_EQ(Counts(), "Строк: 2");
  SelectTab(0);
  EXPECT_EQ(Counts(), "Строк: 1\nНайдено: 1");
  Click(Form->WholeTextBitBtn);
  // The whole-text button brings back the count at the current width, and a later resize updates
  // it again.
  EXPECT_EQ(lines(), narrow);
  Form->resize(size.width() * 2, size.height());
  QApplication::processEvents();
  EXPECT_EQ(lines(), wide);
}
