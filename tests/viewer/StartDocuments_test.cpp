// What the viewer opens at start (command line, previous session, working folder)
// and the session it leaves when its window closes.
#include <QTest>
#include <algorithm>

#include "tests/viewer/ProgramFixture.h"
#include "viewer/DocumentTable.h"
#include "viewer/Session.h"

namespace viewer::test {
namespace {

using TStartDocumentsTest = TProgramTest;

// A few short paragraphs: loading gives it paragraph filtering.
const std::string kShortParagraphs = "one\r\n\r\ntwo\r\n\r\nthree\r\n";

// One paragraph of 40 lines: loading gives it line filtering.
std::string LongParagraph() {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Docs is read from index 1 to DocCount, in tab order, and each stored Windows-1251 name is turned
// into UTF-8 so it can be compared with the names the tests wrote.
std::vector<std::string> OpenNames() {
  std::vector<std::string> names;
  for (int k = 1; k <= DocCount; ++k)
    names.push_back(U(Docs[k].FileName));
  return names;
}

TEST_F(TStartDocumentsTest, CommandLineReportsMissingFilesAndKeepsTheFirstCurrent) {
  WriteDoc("a.txt", "alpha\r\n");
  WriteDoc("b.txt", "beta\r\n");
  // The missing name sits between two files that exist: it produces one message, quoting the name
  // as given, and does not stop the files after it from opening.
  StartAndLoad({"a.txt", "нет.txt", "b.txt"});
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Файл нет.txt, указанный в командной строке, не найден."}));
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(CurDoc, 1);
  EXPECT_EQ(Form->TabControl->TabIndex(), 0);
}

// Seventeen files exist but only sixteen names are passed, so the limit message appears even when
// nothing is left out. Unlike the first test, the last document opened becomes the current one.
TEST_F(TStartDocumentsTest, SixteenParametersOpenAllAndTheLastStaysCurrent) {
  std::vector<std::string> names;
  for (int i = 1; i <= 17; ++i) {
    names.push_back("d" + std::to_string(i) + ".txt");
    WriteDoc(names.back(), "text " + std::to_string(i) + "\r\n");
  }
  const std::vector<std::string> sixteen(names.begin(), names.begin() + 16);
  StartAndLoad(sixteen);
  EXPECT_EQ(DocCount, 16);
  EXPECT_EQ(CurDoc, 16);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Загружены первые 16 файлов из командной строки"}));
  // The title quotes the current document's name without its extension.
  EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("Дарвена \"d16\""));
}

TEST_F(TStartDocumentsTest, SeventeenParametersStopAfterTheSixteenth) {
  std::vector<std::string> names;
  for (int i = 1; i <= 17; ++i) {
    names.push_back("d" + std::to_string(i) + ".txt");
    WriteDoc(names.back(), "text\r\n");
  }
  // The missing name goes in at index 3, making eighteen parameters. It costs a message but no
  // slot, so d16 is still the sixteenth document, d17 is dropped, and the limit message comes
  // second.
  names.insert(names.begin() + 3, "missing.txt");
  StartAndLoad(names);
  EXPECT_EQ(DocCount, 16);
  EXPECT_EQ(U(Docs[16].FileName), "d16.txt");
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages().back(), "Загружены первые 16 файлов из командной строки");
}

TEST_F(TStartDocumentsTest, SessionRestoresModesAndWrapAgainstTheLoadingRule) {
  WriteDoc("one.txt", kShortParagraphs);
  WriteDoc("three.txt", LongParagraph());
  // The second document's file is gone; the remembered current one was the third.
  const struct {
    const char* name;
    int block, wrap;
  } session[] = {{"one.txt", 0, 1}, {"two.txt", 1, 1}, {"three.txt", 1, 0}};
  for (int n = 1; n <= 3; ++n) {
    WriteText("FileName" + std::to_string(n), session[n - 1].name);
    WriteDword("BlockFilter" + std::to_string(n), session[n - 1].block);
    WriteDword("WordWrap" + std::to_string(n), session[n - 1].wrap);
  }
  // OpenFileNumber counts session entries, not open documents. After two.txt drops out, three.txt
  // becomes document 2, so the number 3 matches nothing that is open.
  WriteDword("OpenFileNumber", 3);
  StartAndLoad();

  // The missing document is told once.
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Файл two.txt, загружавшийся в прошлый раз, не найден."}));
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{"one.txt", "three.txt"}));
  EXPECT_FALSE(Docs[1].BlockFilter);  // the rule would give paragraphs
  EXPECT_TRUE(Docs[1].WordWrap);
  EXPECT_TRUE(Docs[2].BlockFilter);  // the rule would give lines
  EXPECT_FALSE(Docs[2].WordWrap);
  // Number 3 is not open: the view stays on an open document.
  EXPECT_EQ(CurDoc, 1);
  EXPECT_FALSE(RestoreCurDoc);
  EXPECT_TRUE(Form->StringRadioButton->isChecked());
  EXPECT_TRUE(Form->WordWrapCheckBox->isChecked());

  // Switching tabs loads the second document's own mode and wrap into the controls.
  QTest::mouseClick(Form->TabControl, Qt::LeftButton, {}, Form->TabControl->TabRect(1).center());
  EXPECT_EQ(CurDoc, 2);
  EXPECT_TRUE(Form->ParaRadioButton->isChecked());
  EXPECT_FALSE(Form->WordWrapCheckBox->isChecked());
}

TEST_F(TStartDocumentsTest, RememberedCurrentDocumentIsSelected) {
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "s" + std::to_string(n) + ".txt";
    WriteDoc(name, kShortParagraphs);
    WriteText("FileName" + std::to_string(n), name);
    WriteDword("BlockFilter" + std::to_string(n), 1);
    WriteDword("WordWrap" + std::to_string(n), 0);
  }
  // All three files exist, so the remembered number maps directly: CurDoc 2 is tab index 1,
  // because tab indexes start at 0.
  WriteDword("OpenFileNumber", 2);
  StartAndLoad();
  EXPECT_EQ(DocCount, 3);
  EXPECT_EQ(CurDoc, 2);
  EXPECT_EQ(Form->TabControl->TabIndex(), 1);
  EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("Дарвена \"s2\""));
}

TEST_F(TStartDocumentsTest, APendingRememberedNumberDoesNotTakeOverALoad) {
  WriteDoc("a.txt", kShortParagraphs);
  WriteDoc("c.txt", LongParagraph());
  WriteText("FileName1", "a.txt");
  WriteDword("BlockFilter1", 1);
  WriteDword("WordWrap1", 0);
  WriteText("FileName2", "gone.txt");
  WriteDword("BlockFilter2", 1);
  WriteDword("WordWrap2", 0);
  WriteDword("OpenFileNumber", 1);
  StartAndLoad();
  // The second entry is gone, so only a.txt is open, and the remembered number 1 could still be
  // waiting when the next file opens.
  ASSERT_EQ(DocCount, 1);

  // The document the user opens next is the one shown, under its own tab.
  ASSERT_TRUE(Open("c.txt"));
  EXPECT_EQ(CurDoc, 2);
  EXPECT_EQ(Form->TabControl->TabIndex(), 1);
  EXPECT_NE(Form->Editor->Text().find("line 39"), std::string::npos);
  EXPECT_FALSE(RestoreCurDoc);
}

TEST_F(TStartDocumentsTest, ABrokenSessionValueEndsTheRestoreQuietly) {
  WriteDoc("a.txt", kShortParagraphs);
  WriteDoc("b.txt", kShortParagraphs);
  WriteText("FileName1", "a.txt");
  WriteDword("BlockFilter1", 0);
  WriteDword("WordWrap1", 0);
  // Entry 2 has no BlockFilter2 or WordWrap2. b.txt still opens, but reading stops there, so entry
  // 3 is never loaded and no message is shown.
  WriteText("FileName2", "b.txt");  // its mode is missing
  WriteText("FileName3", "a.txt");
  WriteDword("BlockFilter3", 0);
  WriteDword("WordWrap3", 0);
  StartAndLoad();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(TStartDocumentsTest, ClosingSavesTheSessionOrEmptiesIt) {
  WriteDoc("a.txt", kShortParagraphs);
  WriteDoc("b.txt", LongParagraph());
  for (int n = 1; n <= 4; ++n) {
    WriteText("FileName" + std::to_string(n), "old" + std::to_string(n) + ".txt");
    WriteDword("BlockFilter" + std::to_string(n), 1);
    WriteDword("WordWrap" + std::to_string(n), 1);
  }
  WriteDword("OpenFileNumber", 4);
  // Four stale entries are planted so the test can check that saving removes entries 3 and 4, not
  // just overwrites 1 and 2.
  WriteDword("OpenAgain", 0);  // the session is saved whatever this says
  StartAndLoad();
  ASSERT_TRUE(Open("a.txt"));
  ASSERT_TRUE(Open("b.txt"));
  // New documents wrap; the second one's wrap is switched off.
  Click(Form->WordWrapCheckBox);
  ASSERT_FALSE(Docs[2].WordWrap);
  // Returning to the first tab before exit is what makes OpenFileNumber come out as 1.
  QTest::mouseClick(Form->TabControl, Qt::LeftButton, {}, Form->TabControl->TabRect(0).center());
  Form->ExitCmd->trigger();

  EXPECT_EQ(ValueNames(),
            (std::vector<std::string>{"BlockFilter1", "BlockFilter2", "FileName1", "FileName2",
                                      "OpenAgain", "OpenFileNumber", "WordWrap1", "WordWrap2"}));
  // The full names, which find the files again from any folder.
  EXPECT_EQ(ReadText("FileName1"), "C:\\Work\\a.txt");
  EXPECT_EQ(ReadDword("BlockFilter1"), 1);
  // a.txt was never changed: its paragraph mode comes from the loading rule, and its wrap is the
  // default for new documents.
  EXPECT_EQ(ReadDword("WordWrap1"), 1);
  EXPECT_EQ(ReadText("FileName2"), "C:\\Work\\b.txt");
  EXPECT_EQ(ReadDword("BlockFilter2"), 0);
  EXPECT_EQ(ReadDword("WordWrap2"), 0);
  EXPECT_EQ(ReadDword("OpenFileNumber"), 1);

  // A window closed with no document leaves no session behind.
  Form->CloseAllCmd->trigger();
  ASSERT_EQ(DocCount, 0);
  Form->show();
  Form->close();
  EXPECT_EQ(ValueNames(), (std::vector<std::string>{"OpenAgain"}));
}

TEST_F(TStartDocumentsTest, WorkingFolderOpensTextThenRichTextFiles) {
  WriteDoc("b.rtf", "{\\rtf1\\ansi rich\\par}");
  WriteDoc("a.txt", "plain\r\n");
  WriteDoc("c.doc", "other\r\n");
  // A folder whose name ends in .txt is skipped along with c.doc; only regular .txt and .rtf files
  // open.
  std::filesystem::create_directories(Work / "folder.txt");
  WriteDword("OpenWorkFolder", 1);
  StartAndLoad();
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.txt", "b.rtf"}));
  EXPECT_EQ(CurDoc, 1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TStartDocumentsTest, WorkingFolderStopsAtSixteen) {
  // Seventeen text files fill all sixteen places before any rich-text file is reached, so r.rtf is
  // never opened. Unlike the command line, the first document stays current here.
  for (int i = 1; i <= 17; ++i)
    WriteDoc("w" + std::to_string(i) + ".txt", "x\r\n");
  WriteDoc("r.rtf", "{\\rtf1\\ansi rich\\par}");
  WriteDword("OpenWorkFolder", 1);
  StartAndLoad();
  EXPECT_EQ(DocCount, 16);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Загружено 16 файлов"}));
  for (int k = 1; k <= DocCount; ++k)
    EXPECT_NE(U(Docs[k].FileName), "r.rtf");
  EXPECT_EQ(CurDoc, 1);
}

TEST_F(TStartDocumentsTest, WorkingFolderOpensTheFirstSixteenByName) {
  // Written out of order, in mixed case: the folder lists them by name.
  std::vector<std::string> names;
  for (int i = 18; i >= 1; --i) {
    // Numbers are padded to two digits, so name order matches number order. The prefix case
    // follows i % 3 and the extension case follows i % 2: i = 1 gives "doc01.TXT", 2 gives
    // "Doc02.txt" and 3 gives "DOC03.TXT". Expecting names 01 to 16 therefore shows that upper and
    // lower case do not change the order.
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    names.push_back((i % 3 == 0   ? "DOC"
                     : i % 3 == 1 ? "doc"
                                  : "Doc") +
                    number + (i % 2 ? ".TXT" : ".txt"));
    WriteDoc(names.back(), "x\r\n");
  }
  // The names were gathered from 18 down to 1, so reversing them puts them in the order the folder
  // should load them.
  std::reverse(names.begin(), names.end());
  WriteDword("OpenWorkFolder", 1);
  StartAndLoad();
  EXPECT_EQ(OpenNames(), std::vector<std::string>(names.begin(), names.begin() + 16));
}

// Two names that Windows-1251 cannot write both become "??.txt"; each leads to its
// own file only, from the command line, the working folder and the session.
TEST_F(TStartDocumentsTest, NamesOutsideTheCodePageOpenTheirOwnFiles) {
  WriteDoc("αβ.txt", "alpha\r\n");
  WriteDoc("γδ.txt", "gamma\r\n");
  StartAndLoad({"γδ.txt"});
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(DocCount, 1);
  EXPECT_EQ(Form->Editor->Text(), A("gamma\r\n"));
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"??"}));
  EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("Дарвена \"??\""));
  Form->close();
  // The host's bytes of the name are kept behind their mark.
  const std::string stored = A(ReadText("FileName1").value_or(""));
  EXPECT_EQ(stored, "C:\\Work\\\x01γδ.txt");

  // A name that only converts to the same text leads nowhere.
  Form.reset();
  // Docs, DocCount and CurDoc are program-wide state that outlives the form, so they are cleared
  // by hand before each new start.
  Docs = {};
  DocCount = 0;
  CurDoc = 0;
  StartAndLoad({"ζη.txt"});
  EXPECT_EQ(DocCount, 0);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Файл ??.txt, указанный в командной строке, не найден."}));

  // The session stored above opens gamma again; the working folder opens both.
  for (const bool workFolder : {false, true}) {
    SCOPED_TRACE(workFolder ? "working folder" : "previous session");
    if (!workFolder) {
      // Writing back the stored value, mark included, checks that the session reopens only γδ.txt.
      WriteText("FileName1", U(stored));
      WriteDword("BlockFilter1", 0);
      WriteDword("WordWrap1", 0);
      WriteDword("OpenAgain", 1);
    } else {
      WriteDword("OpenAgain", 0);
      WriteDword("OpenWorkFolder", 1);
    }
    Form.reset();
    Docs = {};
    DocCount = 0;
    CurDoc = 0;
    StartAndLoad();
    std::vector<std::string> texts;
    for (int k = 1; k <= DocCount; ++k) {
      // Each tab is clicked before reading the editor, because the editor shows only the current
      // document.
      QTest::mouseClick(Form->TabControl, Qt::LeftButton, {},
                        Form->TabControl->TabRect(k - 1).center());
      texts.push_back(U(Form->Editor->Text()));
    }
    EXPECT_EQ(texts, workFolder ? (std::vector<std::string>{"alpha\r\n", "gamma\r\n"})
                                : (std::vector<std::string>{"gamma\r\n"}));
  }
}

TEST_F(TStartDocumentsTest, TheSessionOpensFromAnotherFolder) {
  std::filesystem::create_directories(Work / "sub");
  WriteDoc("sub/a.txt", "alpha\r\n");
  // The file is named relative to the working folder, but the session keeps its full name.
  StartAndLoad({"sub\\a.txt"});
  ASSERT_EQ(DocCount, 1);
  Form->close();

  const std::filesystem::path elsewhere = Machine.DriveC() / "Elsewhere";
  std::filesystem::create_directories(elsewhere);
  // Starting again from another folder with no parameters can then only find the file through the
  // full name saved in the session.
  std::filesystem::current_path(elsewhere);
  Form.reset();
  Docs = {};
  DocCount = 0;
  CurDoc = 0;
  StartAndLoad();
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(DocCount, 1);
  EXPECT_EQ(Form->Editor->Text(), A("alpha\r\n"));
}

TEST_F(TStartDocumentsTest, ParametersOverrideSessionAndWorkingFolder) {
  WriteDoc("p.txt", "param\r\n");
  WriteDoc("s.txt", "session\r\n");
  WriteText("FileName1", "s.txt");
  WriteDword("BlockFilter1", 0);
  WriteDword("WordWrap1", 0);
  for (const bool workFolder : {false, true}) {
    SCOPED_TRACE(workFolder ? "working folder" : "previous session");
    // Each round switches on either the session or the working folder, then restarts with a
    // parameter. Either way, only the parameter's file may open.
    WriteDword("OpenAgain", workFolder ? 0 : 1);
    WriteDword("OpenWorkFolder", workFolder ? 1 : 0);
    Form.reset();
    // The tools form and progress box are recreated as well, so each start runs with fresh
    // windows.
    Tools.reset();
    Progress.reset();
    Docs = {};
    DocCount = 0;
    CurDoc = 0;
    StartAndLoad({"p.txt"});
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"p.txt"}));
  }
}

}  // namespace
}  // namespace viewer::test
