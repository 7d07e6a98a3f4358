/*
 * Prints the usage text or the version before any window is made, when either is the only
 * parameter on the command line; any other command line is left for opening documents.
 */
#include "viewer/ProgramInfo.h"

#include <cstdio>
#include <cstring>

#include "common/ProductVersion.h"

namespace viewer {

namespace {

constexpr const char* kUsage =
    "Использование: darvena [ФАЙЛ...]\n"
    "\n"
    "Darvena (Дарвена) показывает текстовые документы (Windows-1251, UTF-8) и\n"
    "документы RTF на вкладках и оставляет из них строки или абзацы, в которых\n"
    "есть каждое слово ключа.\n"
    "\n"
    "Каждый ФАЙЛ открывается на своей вкладке. Без файлов открываются документы\n"
    "прошлого сеанса, а если их нет, файлы *.txt текущей папки.\n"
    "\n"
    "  --help       показать эту справку и выйти\n"
    "  --version    показать версию и выйти\n"
    "\n"
    "Ключи понимаются, только когда стоят на командной строке одни; документ с\n"
    "таким именем открывается как ./--help.\n";

}  // namespace

std::optional<int> AnswerProgramInfo(int argc, const char* const* argv) {
  // argc counts the program's own name, so 2 means one parameter: "darvena --help x" opens three
  // documents.
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("Darvena %s (%s)\n", darvena::kProductVersionText, darvena::kProductVersion);
  } else {
    return std::nullopt;
  }
  // The exit code is 1 when the answer cannot be flushed to standard output, and 0 otherwise.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace viewer
