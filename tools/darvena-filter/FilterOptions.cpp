/*
 * Turns darvena-filter's arguments into a TFilterOptions and supplies the help and version texts.
 * ParseFilterOptions walks the arguments once. Long options are matched exactly, or as
 * --name=value through ValueOf; bundled short flags go letter by letter through ShortFlag; every
 * other argument is collected as an operand. Later options overwrite earlier ones, so "-l -p" ends
 * in paragraph filtering. Only after the walk are the operands checked and stored as the key and
 * the file name.
 */
#include "tools/darvena-filter/FilterOptions.h"

#include "common/ProductVersion.h"

#include <string_view>

namespace filtertool {
namespace {

// The value of a long option written --name=value, when Arg is that option.
std::optional<std::string_view> ValueOf(std::string_view Arg, std::string_view Name) {
  // The name must be followed directly by '=': "--colorful" and a bare "--color" give nothing,
  // while "--color=" gives an empty value, which the caller then rejects.
  if (Arg.size() <= Name.size() || Arg.substr(0, Name.size()) != Name || Arg[Name.size()] != '=') {
    return std::nullopt;
  }
  return Arg.substr(Name.size() + 1);
}

// Sets the field a single short flag stands for. These are the same fields the long forms set, so
// "-w" and "--whole" are interchangeable. Any other letter returns false, and the caller reports
// it as an unknown key.
bool ShortFlag(char Flag, TFilterOptions& Options) {
  switch (Flag) {
    case 'l':
      Options.BlockFilter = false;
      return true;
    case 'p':
      Options.BlockFilter = true;
      return true;
    case 'w':
      Options.WholeWord = true;
      return true;
    case 'h':
      Options.Help = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<TFilterOptions> ParseFilterOptions(const std::vector<std::string>& Args,
                                                 std::string& Error) {
  TFilterOptions options;
  std::vector<std::string> operands;
  bool optionsEnd = false;
  for (const std::string& arg : Args) {
    const std::string_view a = arg;
    // A lone "-" has fewer than two characters and stays an operand, so it can name standard
    // input. After "--", every argument is an operand, even one that starts with '-'.
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      operands.push_back(arg);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--lines") {
      options.BlockFilter = false;
    } else if (a == "--paragraphs") {
      options.BlockFilter = true;
    } else if (a == "--whole") {
      options.WholeWord = true;
    } else if (a == "--crlf") {
      options.Crlf = true;
    } else if (a == "--rtf") {
      options.Rtf = true;
    } else if (a == "--stats") {
      options.Stats = true;
    } else if (a == "--help") {
      options.Help = true;
    } else if (a == "--version") {
      options.Version = true;
    } else if (auto input = ValueOf(a, "--input-encoding")) {
      const auto wanted = viewer::InputEncodingByName(*input);
      if (!wanted) {
        Error = "неизвестная кодировка файла: " + std::string(*input) +
                " (допустимы auto, cp1251, utf-8, utf-16, koi8-r, cp866)";
        return std::nullopt;
      }
      options.InputEncoding = *wanted;
    } else if (a == "--color") {
      options.Color = TColorWhen::Auto;
    } else if (auto when = ValueOf(a, "--color")) {
      if (*when == "auto") {
        options.Color = TColorWhen::Auto;
      } else if (*when == "always") {
        options.Color = TColorWhen::Always;
      } else if (*when == "never") {
        options.Color = TColorWhen::Never;
      } else {
        Error = "неизвестное значение --color: " + std::string(*when) +
                " (допустимы auto, always, never)";
        return std::nullopt;
      }
    } else if (auto encoding = ValueOf(a, "--encoding")) {
      // Only the spellings listed here are accepted: "Utf8" or "cp-1251", for example, end parsing
      // with an error.
      if (*encoding == "utf-8" || *encoding == "UTF-8" || *encoding == "utf8") {
        options.Encoding = TOutputEncoding::Utf8;
      } else if (*encoding == "cp1251" || *encoding == "CP1251" || *encoding == "windows-1251") {
        options.Encoding = TOutputEncoding::Cp1251;
      } else {
        Error = "неизвестная кодировка: " + std::string(*encoding) + " (допустимы utf-8, cp1251)";
        return std::nullopt;
      }
    } else if (a[1] != '-') {
      for (char flag : a.substr(1)) {
        if (!ShortFlag(flag, options)) {
          Error = std::string("неизвестный ключ -") + flag;
          return std::nullopt;
        }
      }
    } else {
      // Reached only by a double-dash argument that matches no long option.
      Error = "неизвестный ключ " + arg;
      return std::nullopt;
    }
  }
  // Help or version skips the operand check, so "--help" alone succeeds. When both are given, main
  // looks at Help first.
  if (options.Help || options.Version) return options;
  // Exactly two operands are needed. With three or more, the third is named in the error; with
  // fewer than two, the message asks for both the key and the file.
  if (operands.size() != 2) {
    Error =
        operands.size() < 2 ? "нужны ключ поиска и имя файла" : "лишний аргумент " + operands[2];
    return std::nullopt;
  }
  options.Key = operands[0];
  options.FileName = operands[1];
  return options;
}

const char* FilterUsage() {
  return "Использование: darvena-filter [ключи] КЛЮЧ ФАЙЛ\n"
         "Оставляет из ФАЙЛА строки или абзацы, в которых есть каждое слово КЛЮЧА,\n"
         "так же, как это делает Darvena. Файл с именем на .rtf читается как RTF,\n"
         "любой другой как текст: UTF-8 или UTF-16, если так говорит метка BOM или\n"
         "сами байты (правильный UTF-8 с многобайтовыми символами), иначе Windows-1251.\n"
         "Символы, которых нет в Windows-1251, заменяются знаком \"?\". Вместо ФАЙЛА\n"
         "можно написать \"-\": тогда текст читается из стандартного ввода.\n"
         "\n"
         "  -l, --lines          фильтровать строки\n"
         "  -p, --paragraphs     фильтровать абзацы (по умолчанию режим выбирается\n"
         "                       по средней длине абзацев, как при загрузке)\n"
         "  -w, --whole          искать ключ целиком, как одно слово\n"
         "  --input-encoding=ENC кодировка файла: auto (по умолчанию), cp1251, utf-8,\n"
         "                       utf-16, koi8-r, cp866\n"
         "  --color=WHEN         выделять найденное цветом: auto (на терминале),\n"
         "                       always, never\n"
         "  --encoding=ENC       кодировка вывода: utf-8 (по умолчанию) или cp1251\n"
         "  --crlf               переводы строк CR LF вместо LF\n"
         "  --rtf                вывести результат как RTF\n"
         "  --stats              после результата вывести в stderr число строк\n"
         "                       и число найденных фрагментов\n"
         "  -h, --help           эта справка\n"
         "  --version            версия программы\n"
         "\n"
         "Код возврата: 0, если фрагменты найдены; 1, если нет; 2 при ошибке.\n";
}

// The name is followed by the product version, and main prints the result with puts.
std::string FilterVersion() {
  return std::string("darvena-filter ") + darvena::kProductVersion;
}

}  // namespace filtertool
