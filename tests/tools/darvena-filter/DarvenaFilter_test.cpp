// darvena-filter run as a user runs it: arguments in, output, messages and exit
// status out.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "richedit/TextModel.h"
#include "tests/support/EncodedNotes.h"
#include "tests/support/TempMachine.h"

namespace {

namespace fs = std::filesystem;
using darvena::test::ReadFileBytes;
using darvena::test::WriteFileBytes;
using platform::Utf8ToAnsi;

const std::string kRed = "\x1b[31m";
const std::string kOff = "\x1b[0m";

struct TRun {
  int Status = -1;
  std::string Out;  // standard output
  std::string Err;  // standard error
};

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

class DarvenaFilter : public ::testing::Test {
 protected:
  // Writes a document (UTF-8 in the test, Windows-1251 on disk) into the test's folder.
  fs::path Document(const std::string& name, const std::string& utf8) {
    const fs::path path = machine_.Root() / name;
    WriteFileBytes(path, Utf8ToAnsi(utf8));
    return path;
  }

  // Runs darvena-filter with Args, its standard input read from the file Input.
  TRun Filter(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    // Killed if it hangs, so that a hang fails the test instead of stopping it.
    std::string command = "timeout -s KILL 30 " + Quote(DARVENA_FILTER_PATH);
    for (const std::string& arg : args)
      command += " " + Quote(arg);
    const fs::path out = machine_.Root() / "out";
    const fs::path err = machine_.Root() / "err";
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " <" + Quote(input);
    const int raw = std::system(command.c_str());
    TRun run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Out = ReadFileBytes(out);
    run.Err = ReadFileBytes(err);
    return run;
  }

  darvena::test::TTempMachine machine_;
};

const char* const kThreeParagraphs = "кот\r\n\r\nкот и пёс\r\n\r\nпёс";

// The engine's own examples, run through the program: the same results as in the
// viewer.
TEST_F(DarvenaFilter, FiltersAsTheViewerDoes) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Args;  // before KEY FILE
    const char* Key;
    const char* Out;
    const char* Found;
  };
  const TCase cases[] = {
      // Every word, in what the word before left; the separator stays in front.
      {kThreeParagraphs, {"-p"}, "кот пёс", "\n\n\x1b[31mкот\x1b[0m и \x1b[31mпёс\x1b[0m\n", "3"},
      // The key typed in lower case is upper-cased first; the text's case does not matter.
      {"Кот ПЁС\r\nкотёнок\r\nпёс кот", {"-l", "-w"}, "кот пёс", "\x1b[31mКот ПЁС\x1b[0m\n", "1"},
      {"котёнок\r\nкот", {"-l", "-w"}, "кот", "\x1b[31mкот\x1b[0m\n", "1"},
      {"котёнок\r\nкот", {"-l"}, "кот", "\x1b[31mкот\x1b[0mёнок\n\x1b[31mкот\x1b[0m\n", "2"},
      // Twice on one line: kept once, counted twice.
      {"а\r\nкот и кот\r\nб", {"-l"}, "кот", "\x1b[31mкот\x1b[0m и \x1b[31mкот\x1b[0m\n", "2"},
      // A match on the last line, which has no line break.
      {"а\r\nб\r\nв кот", {"-l"}, "кот", "в \x1b[31mкот\x1b[0m\n", "1"},
      // A match only in paragraph 3: the result begins with its separator.
      {"а\r\n\r\nб\r\n\r\nкот", {"-p"}, "кот", "\n\n\x1b[31mкот\x1b[0m\n", "1"},
      {"кот\r\n\r\nб", {"-p"}, "кот", "\x1b[31mкот\x1b[0m\n", "1"},
      // A Latin letter inside a Cyrillic word: warned about, searched all the same.
      {"ДОMА и дома", {"-l"}, "доmа", "\x1b[31mДОMА\x1b[0m и дома\n", "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " in " + c.Text);
    const fs::path doc = Document("doc.txt", c.Text);
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--color=always", "--stats", c.Key, doc.string()});
    const TRun run = Filter(args);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_TRUE(run.Err.ends_with(std::string("Найдено: ") + c.Found + "\n")) << run.Err;
  }
}

TEST_F(DarvenaFilter, NothingFoundLeavesOutputEmptyAndSaysSo) {
  const fs::path doc = Document("doc.txt", kThreeParagraphs);
  struct TCase {
    std::vector<std::string> Args;
    const char* Message;
  };
  const TCase cases[] = {
      {{"дом", doc.string()}, "Нет фрагментов, содержащих \"ДОМ\"\n"},
      {{"-w", "дом", doc.string()}, "Нет фрагментов, содержащих \"ДОМ\" целиком\n"},
      // The first word has matches, the second none.
      {{"-p", "кот дом", doc.string()}, "Нет фрагментов, содержащих \"КОТ ДОМ\"\n"},
      // A key of spaces only.
      {{"  ", doc.string()}, "Нет фрагментов, содержащих \"  \"\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    const TRun run = Filter(c.Args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Message);
  }
  const TRun counted = Filter({"--stats", "дом", doc.string()});
  EXPECT_TRUE(counted.Err.ends_with("Найдено: 0\n")) << counted.Err;
}

TEST_F(DarvenaFilter, MixedLanguageWarningGoesToStandardError) {
  const fs::path doc = Document("doc.txt", "дом-а\r\n«дом»");
  const std::string warning = "В ключе поиска смешение языков в слове ";
  const TRun mixed = Filter({"-l", "домa", doc.string()});  // a Latin a at the end
  EXPECT_EQ(mixed.Status, 1);
  EXPECT_EQ(mixed.Err,
            warning + "ДОМA Всё равно искать?\n" + "Нет фрагментов, содержащих \"ДОМA\"\n");
  // The hyphen separates two words; a guillemet counts as a non-Cyrillic letter.
  const TRun hyphen = Filter({"-l", "дом-а", doc.string()});
  EXPECT_EQ(hyphen.Status, 0);
  EXPECT_EQ(hyphen.Err, "");
  const TRun guillemets = Filter({"-l", "«дом»", doc.string()});
  EXPECT_EQ(guillemets.Status, 0);
  EXPECT_EQ(guillemets.Err, warning + "«ДОМ» Всё равно искать?\n");
  // No check for a whole-word phrase.
  EXPECT_EQ(Filter({"-w", "домa", doc.string()}).Err,
            "Нет фрагментов, содержащих \"ДОМA\" целиком\n");
}

TEST_F(DarvenaFilter, FailuresExitWithTwo) {
  const TRun missing = Filter({"кот", (machine_.Root() / "нет.txt").string()});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Out, "");
  EXPECT_EQ(missing.Err,
            "Не удалось загрузить файл " + (machine_.Root() / "нет.txt").string() + "\n");
  const fs::path doc = Document("doc.txt", "кот");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"кот"},
                                               {"-x", "кот", doc.string()},
                                               {"--color=sometimes", "кот", doc.string()},
                                               {"--encoding=koi8", "кот", doc.string()},
                                               {"кот", doc.string(), "лишний"}}) {
    const TRun run = Filter(args);
    EXPECT_EQ(run.Status, 2) << args[0];
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with("darvena-filter: ")) << run.Err;
  }
}

// Two names Windows-1251 cannot write ("??.txt" both): each leads to its own file,
// and a third such name to none.
TEST_F(DarvenaFilter, NamesOutsideTheCodePageReadTheirOwnFiles) {
  Document("αβ.txt", "alpha");
  const fs::path gamma = Document("γδ.txt", "gamma");
  EXPECT_EQ(Filter({"gamma", gamma.string()}).Status, 0);
  EXPECT_EQ(Filter({"alpha", gamma.string()}).Status, 1);
  const fs::path missing = machine_.Root() / "ζη.txt";
  const TRun run = Filter({"alpha", missing.string()});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "Не удалось загрузить файл " + (machine_.Root() / "??.txt").string() + "\n");
}

// Only a regular file is a document: a named pipe without a writer, a device that
// never ends and a socket each fail at once with the load failure.
TEST_F(DarvenaFilter, PipesDevicesAndSocketsFailToLoadAtOnce) {
  const fs::path fifo = machine_.Root() / "pipe.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const fs::path socketPath = machine_.Root() / "socket.txt";
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(sock, 1), 0);
  for (const std::string& name : {fifo.string(), std::string("/dev/zero"), socketPath.string()}) {
    SCOPED_TRACE(name);
    const TRun run = Filter({"кот", name});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "Не удалось загрузить файл " + name + "\n");
  }
  close(sock);
}

// Standard input, named "-" or /dev/stdin, is read whatever it is (here a pipe of
// Windows-1251 text, printed by octal escapes).
TEST_F(DarvenaFilter, ReadsStandardInputWhenAskedTo) {
  for (const char* name : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(name);
    const fs::path out = machine_.Root() / "out";
    const std::string command = "printf '\\352\\356\\362\\r\\n\\357\\270\\361\\r\\n' | " +
                                Quote(DARVENA_FILTER_PATH) + " -l кот " + Quote(name) + " >" +
                                Quote(out.string());
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
    EXPECT_EQ(ReadFileBytes(out), "кот\n");
  }
}

// The filter needs no machine: one that cannot be created does not stop it.
TEST_F(DarvenaFilter, FiltersWithoutAMachine) {
  const fs::path doc = Document("doc.txt", "кот\r\n\r\nпёс");
  WriteFileBytes(machine_.Root() / "plain-file", "");
  ASSERT_EQ(setenv("DARVENA_MACHINE", (machine_.Root() / "plain-file" / "machine").c_str(), 1), 0);
  const TRun run = Filter({"-l", "пёс", doc.string()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "пёс\n");
}

TEST_F(DarvenaFilter, OutputFormsFollowTheOptions) {
  const fs::path doc = Document("doc.txt", "кот\r\nпёс\r\nкот");
  // Colour only when asked for, or on a terminal (here the output is a file).
  EXPECT_EQ(Filter({"-l", "кот", doc.string()}).Out, "кот\nкот\n");
  EXPECT_EQ(Filter({"-l", "--color=never", "кот", doc.string()}).Out, "кот\nкот\n");
  EXPECT_EQ(Filter({"-l", "--color=auto", "кот", doc.string()}).Out, "кот\nкот\n");
  EXPECT_EQ(Filter({"-l", "--crlf", "кот", doc.string()}).Out, "кот\r\nкот\r\n");
  EXPECT_EQ(Filter({"-l", "--encoding=cp1251", "кот", doc.string()}).Out, Utf8ToAnsi("кот\nкот\n"));
  EXPECT_EQ(Filter({"-l", "--encoding=cp1251", "дом", doc.string()}).Err,
            Utf8ToAnsi("Нет фрагментов, содержащих \"ДОМ\"\n"));
  // The counts label's lines: the result's lines and the matches.
  EXPECT_EQ(Filter({"-l", "--stats", "кот", doc.string()}).Err, "Строк: 2\nНайдено: 2\n");
  // A colour run that spans a line break is closed before it and opened after it.
  const fs::path rtf = machine_.Root() / "red.rtf";
  WriteFileBytes(rtf,
                 "{\\rtf1\\ansi\\ansicpg1251{\\colortbl;\\red255\\green0\\blue0;}"
                 "\\cf1 a\\par b cat\\par}");
  EXPECT_EQ(Filter({"-p", "--color=always", "b", rtf.string()}).Out,
            kRed + "a" + kOff + "\n" + kRed + "b cat" + kOff + "\n");
}

TEST_F(DarvenaFilter, RtfOutputIsTheResultTheViewerKeeps) {
  const fs::path doc = Document("doc.txt", "кот\r\nпёс\r\nкотёнок и кот");
  const TRun run = Filter({"-l", "--rtf", "кот", doc.string()});
  ASSERT_EQ(run.Status, 0);
  richedit::TTextModel model;
  ASSERT_TRUE(model.LoadRichText(run.Out));
  EXPECT_EQ(model.Text(), Utf8ToAnsi("кот\r\nкотёнок и кот"));
  std::vector<int> red;
  for (const auto& span : model.Spans(0, model.TextLength())) {
    if (model.Format(span.FormatIndex).Color == richedit::kRed) red.push_back(span.Start);
  }
  EXPECT_EQ(red, (std::vector<int>{0, 5, 15}));
  EXPECT_EQ(model.FormatAt(3).FontName, "Arial");
  EXPECT_EQ(model.FormatAt(3).SizeHalfPoints, 18);

  // With nothing found the output stays empty, whatever its form.
  const TRun none = Filter({"--rtf", "дом", doc.string()});
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Out, "");
}

TEST_F(DarvenaFilter, LoadsRichTextOnlyUnderTheNameRtf) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'ea\\'ee\\'f2 {\\b \\'ef\\'b8\\'f1}"
      "\\par\\par \\'e4\\'ee\\'ec\\par}";
  WriteFileBytes(machine_.Root() / "a.rtf", rtf);
  WriteFileBytes(machine_.Root() / "b.RTF", rtf);
  const TRun rich = Filter({"-p", "пёс", (machine_.Root() / "a.rtf").string()});
  EXPECT_EQ(rich.Status, 0);
  EXPECT_EQ(rich.Out, "кот пёс\n");
  // In capitals the name is plain text: the markup is text, and the word is not there.
  EXPECT_EQ(Filter({"-p", "пёс", (machine_.Root() / "b.RTF").string()}).Status, 1);
  EXPECT_EQ(Filter({"-l", "ANSICPG", (machine_.Root() / "b.RTF").string()}).Status, 0);
}

TEST_F(DarvenaFilter, ChoosesTheModeAsLoadingDoes) {
  // One paragraph of 31 lines: paragraph filtering keeps it whole; of 32 lines:
  // line filtering keeps the one line.
  for (int lines : {31, 32}) {
    std::string text = "кот\r\n";
    for (int k = 1; k < lines; ++k)
      text += "строка\r\n";
    const fs::path doc = Document("doc.txt", text);
    const TRun run = Filter({"--stats", "кот", doc.string()});
    EXPECT_EQ(run.Err, "Строк: " + std::to_string(lines == 31 ? 31 : 1) + "\nНайдено: 1\n")
        << lines;
  }
}

// A Windows-1251 file is filtered where it lies, unit by unit; standard input is
// loaded whole first, as the viewer loads a document. Both give the same output,
// messages and status, whatever the breaks, the key and the options.
TEST_F(DarvenaFilter, FileAndStandardInputGiveTheSameResult) {
  const char* const tokens[] = {"кот", "КОТ",  "котёнок", "пёс", "Пёс",      "x",    " ",    " ",
                                ",",   "\r\n", "\n",      "\r",  "\r\n\r\n", "\n\n", "\r\r", "ёж"};
  const std::vector<std::vector<std::string>> runs = {
      {"--color=always", "--stats", "кот"},
      {"-l", "--color=always", "--stats", "кот пёс"},
      {"-p", "--color=always", "--stats", "пёс кот пёс"},
      {"-w", "--crlf", "--stats", "кот пёс"},
      {"-p", "--encoding=cp1251", "--color=always", "ё"},
      {"-l", "--stats", "дом"},
  };
  // Long runs of letters and ASCII, which the writer converts sixteen at a time,
  // and every other byte value.
  const std::string longRun =
      Utf8ToAnsi("Длинная строка: Кот И ПЁС, the dog, ЪЫЬЭЮЯ абвгдежзийклмнопрстуфхцчшщъыьэюя");
  std::string everyByte;
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n') everyByte += static_cast<char>(c);
  std::mt19937 rng(11);
  const fs::path doc = machine_.Root() / "random.txt";
  for (int round = 0; round < 25; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 60);
    for (int k = 0; k < count; ++k) {
      const std::size_t pick = rng() % (std::size(tokens) + 2);
      text += pick == std::size(tokens)       ? longRun
              : pick == std::size(tokens) + 1 ? everyByte
                                              : Utf8ToAnsi(tokens[pick]);
    }
    WriteFileBytes(doc, text);
    for (const auto& run : runs) {
      SCOPED_TRACE(::testing::PrintToString(text) + " " + run.back());
      std::vector<std::string> args = run;
      args.push_back(doc.string());
      const TRun streamed = Filter(args);
      args.back() = "-";
      const TRun loaded = Filter(args, doc.string());
      EXPECT_EQ(streamed.Status, loaded.Status);
      EXPECT_EQ(streamed.Out, loaded.Out);
      EXPECT_EQ(streamed.Err, loaded.Err);
    }
  }
}

// A file of several stretches is filtered on every core: the output still comes
// in the file's order, and the counts are those of the whole.
TEST_F(DarvenaFilter, LargeFilesComeOutInOrder) {
  std::string text;
  std::mt19937 rng(2);
  for (int line = 0; text.size() < (14u << 20); ++line) {
    text += std::to_string(line);
    text += rng() % 7 == 0 ? Utf8ToAnsi(" кот") : Utf8ToAnsi(" пёс");
    text += rng() % 5 == 0 ? "\r\n\r\n" : "\r\n";
  }
  const fs::path doc = machine_.Root() / "large.txt";
  WriteFileBytes(doc, text);
  for (const char* mode : {"-l", "-p"}) {
    SCOPED_TRACE(mode);
    const TRun streamed = Filter({mode, "--color=always", "--stats", "кот", doc.string()});
    const TRun loaded = Filter({mode, "--color=always", "--stats", "кот", "-"}, doc.string());
    EXPECT_EQ(streamed.Status, 0);
    EXPECT_TRUE(streamed.Out == loaded.Out) << "outputs differ";
    EXPECT_EQ(streamed.Err, loaded.Err);
  }
}

}  // namespace

// The same notes in every encoding give the same result, red runs and counts as the
// Windows-1251 file; from a file and from standard input; by the bytes alone or,
// for KOI8-R and CP866, by name.
TEST_F(DarvenaFilter, EveryEncodingFiltersAsTheWindows1251Twin) {
  const std::vector<std::vector<std::string>> keys = {
      {"кот"}, {"-p", "пёс кот"}, {"-l", "ёлка"}, {"-w", "серый кот"}};
  const auto fixtures = darvena::test::EncodedNotes();
  const fs::path twin = machine_.Root() / "twin.txt";
  WriteFileBytes(twin, fixtures[0].Bytes);
  std::vector<TRun> want;
  for (const auto& key : keys) {
    std::vector<std::string> args = {"--color=always", "--stats"};
    args.insert(args.end(), key.begin(), key.end());
    args.push_back(twin.string());
    want.push_back(Filter(args));
    ASSERT_EQ(want.back().Status, 0) << want.back().Err;
    EXPECT_NE(want.back().Out.find(kRed), std::string::npos);
  }
  int n = 0;
  for (const auto& notes : fixtures) {
    const fs::path doc = machine_.Root() / ("notes" + std::to_string(n++) + ".txt");
    WriteFileBytes(doc, notes.Bytes);
    for (const bool named : {false, true}) {
      if (notes.NeedsOption && !named) continue;
      for (const bool fromInput : {false, true}) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
          SCOPED_TRACE(doc.filename().string() + (named ? " named " : " auto ") +
                       (fromInput ? "stdin " : "file ") + keys[k].back());
          std::vector<std::string> args = {"--color=always", "--stats"};
          if (named) args.push_back(std::string("--input-encoding=") + notes.Name);
          args.insert(args.end(), keys[k].begin(), keys[k].end());
          args.push_back(fromInput ? "-" : doc.string());
          const TRun run = Filter(args, fromInput ? doc.string() : "/dev/null");
          EXPECT_EQ(run.Status, want[k].Status);
          EXPECT_EQ(run.Out, want[k].Out);
          EXPECT_EQ(run.Err, want[k].Err);
        }
      }
    }
  }
}

TEST_F(DarvenaFilter, ReplacedCharactersAreCountedOnce) {
  const fs::path doc = machine_.Root() / "greek.txt";
  WriteFileBytes(doc, "кот αβγ 😀\nпёс");
  const TRun run = Filter({"-l", "кот", doc.string()});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "кот ??? ?\n");
  EXPECT_EQ(run.Err, doc.string() + ": UTF-8, не показано символов: 4 (вместо них «?»)\n");
}

TEST_F(DarvenaFilter, CommandLineHelpVersionAndMistakes) {
  const TRun help = Filter({"--help"});
  EXPECT_EQ(help.Status, 0);
  for (const char* option : {"--input-encoding=", "koi8-r", "cp866", "utf-16", "--version"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  // One option a line: every line that names an option starts with it.
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = help.Out.find("\n  -", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 11u);
  const TRun version = Filter({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_TRUE(version.Out.starts_with("darvena-filter 1.")) << version.Out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frobnicate", "кот", "doc.txt"},
        {"--input-encoding=utf-32", "кот", "doc.txt"},
        {"кот"}}) {
    const TRun run = Filter(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    // One line saying what is wrong, one pointing at the help.
    ASSERT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2) << run.Err;
    EXPECT_TRUE(run.Err.starts_with("darvena-filter: ")) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("\nTry 'darvena-filter --help'\n")) << run.Err;
  }
}
