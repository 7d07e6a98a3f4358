// Message boxes: button sets and labels, the scripted front end with its transcript
// and answers, and the terminal prompt.
#include "platform/MessageBox.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/MessageBoxScript.h"
#include "platform/MessageBoxTerminal.h"
#include "tests/support/MessageBoxTranscript.h"
#include "tests/support/TempMachine.h"

using namespace platform;

namespace {

// Converts a UTF-8 literal to the ANSI code page, so that Cyrillic test text reaches the ANSI
// entry points in the form they take.
std::string Ansi(const char* utf8) {
  return Utf8ToAnsi(utf8);
}

// Joins the button labels, converted back to UTF-8, with "|" between them. A single comparison
// then checks both which buttons there are and their order; a request with no buttons gives "".
std::string Labels(const TMessageBoxRequest& r) {
  std::string s;
  for (const auto& b : r.Buttons)
    s += (s.empty() ? "" : "|") + AnsiToUtf8(b.Label);
  return s;
}

TEST(MessageBoxRequest, ButtonSetsLabelsAndDefaults) {
  darvena::test::TTempMachine machine;
  // LC_ALL would override LANG, so it is cleared. That leaves LANG to choose the system language,
  // which is used when no language is given or the neutral one is asked for.
  setenv("LANG", "en_US.UTF-8", 1);
  unsetenv("LC_ALL");
  struct {
    uint32_t flags;
    bool hasLanguage;
    uint16_t language;
    const char* labels;
    int defaultId;
  } cases[] = {
      {MB_OK | MB_ICONERROR, true, 0x19, "ОК", IDOK},
      {MB_OK, false, 0, "OK", IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, true, 0x0419, "ОК|Отмена", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, true, 0x19, "Да|Нет", IDYES},
      {MB_YESNO | MB_DEFBUTTON2, true, 0x0409, "Yes|No", IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, true, 0x07, "Yes|No|Cancel", IDCANCEL},
      // A default beyond the set falls back to the first button.
      {MB_OK | MB_DEFBUTTON2, false, 0, "OK", IDOK},
      // The neutral language takes the system's own, English here.
      {MB_YESNO, true, 0x00, "Yes|No", IDYES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels);
    // Only builds the request. No box is shown, so labels and the default can be checked without
    // any front end.
    const auto r = MakeMessageBoxRequest(nullptr, "t", "c", c.flags, c.hasLanguage, c.language);
    EXPECT_EQ(Labels(r), c.labels);
    // DefaultButton is an index into Buttons, not a button ID. For example, MB_OKCANCEL |
    // MB_DEFBUTTON2 gives index 1, whose Id is IDCANCEL.
    EXPECT_EQ(r.Buttons[r.DefaultButton].Id, c.defaultId);
  }
}

TEST(MessageBoxRequest, SystemLanguageFollowsTheUsersLocale) {
  darvena::test::TTempMachine machine;
  // LC_ALL is cleared first so that each LANG set below is the one that decides.
  unsetenv("LC_ALL");
  setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(Labels(MakeMessageBoxRequest(nullptr, "", "", MB_OKCANCEL, false, 0)), "ОК|Отмена");
  // A language asked for explicitly wins over the system's.
  EXPECT_EQ(Labels(MakeMessageBoxRequest(nullptr, "", "", MB_OK, true, 0x09)), "OK");
  // A German locale gets English labels, so a locale without labels of its own falls back to
  // English.
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(Labels(MakeMessageBoxRequest(nullptr, "", "", MB_YESNO, false, 0)), "Yes|No");
}

TEST(MessageBox, UnknownButtonSetShowsNothingAndReturnsZero) {
  darvena::test::TScriptedMessageBoxes boxes;
  // 0x7 is a button set the request does not know. MessageBoxA returns 0 before anything reaches
  // the scripted front end, so the transcript stays empty.
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", 0x7), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(ScriptedMessageBox, TranscriptKeepsEveryBoxExactly) {
  darvena::test::TScriptedMessageBoxes boxes;
  // The text carries CR, LF, a tab and backslashes, so every escape of the transcript format is
  // used.
  const std::string text = Ansi("Нет доступа\r\nк реестру\tC:\\Temp\\");
  // MessageBoxExA records the language it is given (HasLanguage true). MessageBoxA, on the next
  // line, records none.
  EXPECT_EQ(MessageBoxExA(nullptr, text, Ansi("Дарвена"), 0x00200010, 0x19), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Darvena", 0x00042040), IDOK);

  const auto got = boxes.Boxes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Caption, Ansi("Дарвена"));
  EXPECT_EQ(got[0].Text, text);
  EXPECT_EQ(got[0].Flags, 0x00200010u);
  EXPECT_TRUE(got[0].HasLanguage);
  EXPECT_EQ(got[0].Language, 0x19);
  EXPECT_FALSE(got[1].HasLanguage);
  EXPECT_EQ(got[1].Flags, 0x00042040u);

  // The file itself is plain UTF-8, one line per box, readable by any tool.
  const std::string raw = darvena::test::ReadFileBytes(boxes.Path());
  // The first record has fields in a fixed order separated by tabs. Control characters and
  // backslashes are escaped as \r, \n, \t and \\. Flags are written as eight hex digits, the
  // language as four, and the answer by button name.
  EXPECT_EQ(raw.substr(0, raw.find('\n')),
            "caption=Дарвена\ttext=Нет доступа\\r\\nк реестру\\tC:\\\\Temp\\\\"
            "\tflags=0x00200010\tlanguage=0x0019\tanswer=OK");
  // A box without a language is written as "language=none", and every record ends with a newline.
  EXPECT_NE(raw.find("language=none\tanswer=OK\n"), std::string::npos);
}

TEST(ScriptedMessageBox, AnswersAreTakenInOrderThenTheDefault) {
  // Answers are separated by commas or spaces and compared without regard to case. A number is
  // taken as a button ID: "6" is IDYES.
  darvena::test::TScriptedMessageBoxes boxes("no, Cancel,6 ok");
  EXPECT_EQ(MessageBoxA(nullptr, "1", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "2", "c", MB_OKCANCEL), IDCANCEL);
  // The listed ID wins over MB_DEFBUTTON2.
  EXPECT_EQ(MessageBoxA(nullptr, "3", "c", MB_YESNO | MB_DEFBUTTON2), IDYES);
  // "ok" names no button of a Yes/No box: the default answers.
  EXPECT_EQ(MessageBoxA(nullptr, "4", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // The list is used up.
  EXPECT_EQ(MessageBoxA(nullptr, "5", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // The transcript keeps the answer actually given, including the default that replaced the
  // unusable "ok" for box 4.
  const auto got = boxes.Boxes();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].Answer, IDNO);
  EXPECT_EQ(got[3].Answer, IDNO);
}

TEST(ScriptedMessageBox, ChildProcessesContinueTheSameAnswerList) {
  darvena::test::TScriptedMessageBoxes boxes("yes,no,yes");
  EXPECT_EQ(MessageBoxA(nullptr, "parent", "c", MB_YESNO), IDYES);
  const pid_t child = fork();
  // The child exits with its answer as the status. IDNO is small enough to survive the 8-bit exit
  // status intact.
  if (child == 0) _exit(MessageBoxA(nullptr, "child", "c", MB_YESNO));
  int status = 0;
  waitpid(child, &status, 0);
  // The child got "no", the second entry. The list position is therefore shared across processes
  // rather than kept only in the parent's memory.
  EXPECT_EQ(WEXITSTATUS(status), IDNO);
  // The third entry "yes" overrides MB_DEFBUTTON2. This shows the parent did not take "no" a
  // second time.
  EXPECT_EQ(MessageBoxA(nullptr, "parent again", "c", MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST(ScriptedMessageBox, AnswersWithoutTranscriptCountWithinTheProcess) {
  // Without a transcript, the position in the list is counted inside this process.
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  setenv("DARVENA_MSGBOX_ANSWERS", "cancel,no", 1);
  EXPECT_EQ(MessageBoxA(nullptr, "1", "c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "2", "c", MB_YESNO), IDNO);
  // The list is used up, so the default answers: the first button, IDYES.
  EXPECT_EQ(MessageBoxA(nullptr, "3", "c", MB_YESNO), IDYES);
  // Cleared so that later tests do not pick up leftover answers.
  unsetenv("DARVENA_MSGBOX_ANSWERS");
}

// Boxes from several threads at once: each takes an answer of its own from the list,
// and each gets a whole line of the transcript.
TEST(ScriptedMessageBox, BoxesFromManyThreadsEachTakeTheirOwnAnswer) {
  for (const bool withTranscript : {true, false}) {
    SCOPED_TRACE(withTranscript ? "transcript" : "no transcript");
    // More answers than boxes: without a transcript the count goes on from the
    // boxes this process answered before.
    std::string answers;
    // A thousand answers (IDs 100 to 1099) are far more than the 64 boxes. The pass without a
    // transcript starts where this process's count already stands.
    for (int i = 100; i < 1100; ++i)
      answers += std::to_string(i) + ",";
    darvena::test::TScriptedMessageBoxes boxes;
    setenv("DARVENA_MSGBOX_ANSWERS", answers.c_str(), 1);
    // The variable is unset after TScriptedMessageBoxes is set up, which switches this pass to
    // counting within the process.
    if (!withTranscript) unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
    std::vector<int> got(64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&got, t] {
        for (int i = 0; i < 8; ++i) {
          // A box with a button for every listed answer.
          TMessageBoxRequest r = MakeMessageBoxRequest(nullptr, "t", "c", MB_OK, false, 0);
          // One button for each listed ID means every answer names a button. Each box then returns
          // its own list entry instead of falling back to the default.
          r.Buttons.clear();
          for (int id = 100; id < 1100; ++id)
            r.Buttons.push_back({id, "b"});
          // Each thread writes only its own slots, t*8 to t*8+7, so the vector needs no lock.
          got[static_cast<size_t>(t * 8 + i)] = ShowScriptedMessageBox(r);
        }
      });
    for (auto& th : threads)
      th.join();
    // 64 distinct answers mean no two boxes took the same list entry. An entry handed out twice
    // would make the set smaller.
    EXPECT_EQ(std::set<int>(got.begin(), got.end()).size(), 64u);
    if (withTranscript) {
      // Every box left a record that parses back, so no two lines were interleaved.
      EXPECT_EQ(boxes.Boxes().size(), 64u);
    }
  }
}

TEST(ScriptedMessageBox, MalformedTranscriptLinesAreRejected) {
  for (const char* line : {
           "",
           "caption=a\ttext=b\tflags=0x10\tlanguage=none\tanswer=OK",  // short flags
           "caption=a\ttext=b\tflags=0x00000010\tlanguage=19\tanswer=OK",
           "caption=a\ttext=b\\q\tflags=0x00000010\tlanguage=none\tanswer=OK",
           "caption=a\ttext=b\tflags=0x00000010\tlanguage=none\tanswer=Maybe",
           "text=b\tcaption=a\tflags=0x00000010\tlanguage=none\tanswer=OK",
       }) {
    SCOPED_TRACE(line);
    // Each line breaks one rule: it is empty, its flags are not eight digits, its language lacks
    // 0x and four digits, it uses the unknown escape \q, it gives an unknown answer name, or its
    // fields are out of order.
    EXPECT_FALSE(ParseMessageBoxRecord(line).has_value());
  }
}

TEST(FrontEnd, InstalledFrontEndGetsTheBoxUnlessScripted) {
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  unsetenv("DARVENA_MSGBOX_ANSWERS");
  TMessageBoxRequest seen;
  // The lambda captures `seen` by reference. The front end is removed at the end of the test,
  // before `seen` goes out of scope.
  SetMessageBoxFrontEnd([&](const TMessageBoxRequest& r) {
    seen = r;
    return IDNO;
  });
  EXPECT_EQ(MessageBoxExA(nullptr, "text", "cap", MB_YESNO | MB_TOPMOST, 0x19), IDNO);
  EXPECT_EQ(seen.Caption, "cap");
  EXPECT_EQ(seen.Flags, MB_YESNO | MB_TOPMOST);
  // The labels follow the language passed to MessageBoxExA, not the locale.
  EXPECT_EQ(Labels(seen), "Да|Нет");
  {
    darvena::test::TScriptedMessageBoxes boxes;
    seen = {};
    EXPECT_EQ(MessageBoxA(nullptr, "scripted", "cap", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // While scripted boxes are active, the installed front end is never called.
    EXPECT_TRUE(seen.Caption.empty());
  }
  // Removes the front end so that later code cannot call a lambda whose captured local is gone.
  SetMessageBoxFrontEnd({});
}

// Runs the terminal prompt in a child on a pseudo-terminal, types `input` and
// returns the child's answer and what it wrote.
std::pair<int, std::string> AskOnTerminal(const TMessageBoxRequest& request,
                                          const std::string& input) {
  int master = -1;
  // forkpty gives the child a pseudo-terminal as its terminal and standard streams. The parent
  // types and reads through `master`.
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) _exit(ShowTerminalMessageBox(request));
  // All input is written at once. The terminal holds it until the prompt reads it line by line.
  if (write(master, input.data(), input.size()) < 0) return {-1, ""};
  std::string out;
  char buf[512];
  // Reading stops once the child has exited and the other side of the terminal is closed, at which
  // point read returns 0 or an error.
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
    out.append(buf, n);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return {WEXITSTATUS(status), out};
}

TEST(TerminalMessageBox, PromptTakesNumbersLabelsAndTheDefault) {
  darvena::test::TTempMachine machine;
  const auto ru = MakeMessageBoxRequest(nullptr, Ansi("Удалить?\r\nТочно"), Ansi("Дарвена"),
                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, true, 0x19);
  struct {
    const char* input;
    int expected;
  } cases[] = {
      {"1\n", IDYES}, {"\n", IDNO}, {"да\n", IDYES}, {"maybe\n3\nYes\n", IDYES}, {"no\n", IDNO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto [answer, out] = AskOnTerminal(ru, c.input);
    EXPECT_EQ(answer, c.expected);
    EXPECT_NE(out.find("[Дарвена] Question"), std::string::npos) << out;
    EXPECT_NE(out.find("Удалить?"), std::string::npos);
    // The prompt numbers the buttons, separates them with two spaces and marks the default with
    // "*".
    EXPECT_NE(out.find("1) Да  2) Нет *"), std::string::npos) << out;
  }
  // End of input cancels a box that can be cancelled.
  const auto okCancel = MakeMessageBoxRequest(nullptr, "x", "c", MB_OKCANCEL, true, 0x09);
  // \x04 is the terminal's end-of-file character. Reaching end of input on a box with Cancel
  // returns IDCANCEL.
  EXPECT_EQ(AskOnTerminal(okCancel, "\x04").first, IDCANCEL);
}

TEST(TerminalMessageBox, WithoutTerminalTheDefaultAnswersAtOnce) {
  darvena::test::TTempMachine machine;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Standard input becomes a pipe, not a terminal. The parent never writes and keeps the write
    // end open, so a prompt that waited for input would hang the test at waitpid.
    dup2(fds[0], STDIN_FILENO);
    _exit(ShowTerminalMessageBox(
        MakeMessageBoxRequest(nullptr, "x", "c", MB_OKCANCEL | MB_DEFBUTTON2, false, 0)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(fds[0]);
  close(fds[1]);
  // MB_DEFBUTTON2 of OK/Cancel is IDCANCEL, returned without reading anything.
  EXPECT_EQ(WEXITSTATUS(status), IDCANCEL);
}

}  // namespace
