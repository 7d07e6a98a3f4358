// darvena-filter [options] KEY FILE: filters FILE down to the lines or paragraphs
// that contain every word of KEY, as the viewer does, and prints the result.
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/WinPath.h"
#include "richedit/TextModel.h"
#include "tools/darvena-filter/FilterOptions.h"
#include "tools/darvena-filter/ResultWriter.h"
#include "tools/darvena-filter/StandardInput.h"
#include "tools/darvena-filter/StreamRun.h"
#include "viewer/DocumentFile.h"
#include "viewer/DocumentText.h"
#include "viewer/FilterEngine.h"
#include "viewer/FilterKey.h"
#include "viewer/KeyCase.h"
#include "viewer/MixedWord.h"
#include "viewer/ModelFilterText.h"
#include "viewer/NoFragments.h"
#include "viewer/Paragraphs.h"

namespace filtertool {
namespace {

constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kFailed = 2;

// Writes one message line (Windows-1251) to standard error in the output's encoding.
void Tell(const std::string& Ansi, TOutputEncoding Encoding) {
  WriteAll(stderr, Encode(Ansi + "\n", Encoding));
}

// The counts label's two lines.
void TellCounts(std::int64_t Lines, std::int64_t Found, TOutputEncoding Encoding) {
  Tell(platform::Utf8ToAnsi("Строк: ") + std::to_string(Lines), Encoding);
  Tell(platform::Utf8ToAnsi("Найдено: ") + std::to_string(Found), Encoding);
}

// Warns of a key word that mixes alphabets, as the viewer does before it searches.
void TellMixedWord(const std::string& Key, const TFilterOptions& Options) {
  std::string mixedWord;
  if (!Options.WholeWord && viewer::HasMixedWord(Key, mixedWord)) {
    Tell(platform::Utf8ToAnsi("В ключе поиска смешение языков в слове ") + mixedWord +
             platform::Utf8ToAnsi(" Всё равно искать?"),
         Options.Encoding);
  }
}

// How the text of a result is written to a terminal or a pipe.
TWriteStyle WriteStyle(const TFilterOptions& Options) {
  return {
      Options.Color == TColorWhen::Always || (Options.Color == TColorWhen::Auto && isatty(1) == 1),
      Options.Encoding, Options.Crlf};
}

// The run over a Windows-1251 file where it lies: each kept unit is written as soon
// as it is decided. Its messages, output and exit status are the loaded run's.
int RunStreamed(const TStreamedDocument& Document, const TFilterOptions& Options,
                const std::string& KeyText, const std::string& Key) {
  const bool blockFilter =
      Options.BlockFilter.has_value() ? *Options.BlockFilter : Document.ChooseBlockFilter();
  TellMixedWord(Key, Options);
  const TStreamedDocument::TOutcome outcome =
      Document.Filter({Key, blockFilter, Options.WholeWord}, WriteStyle(Options), Options.Stats);
  if (!outcome.Written) {
    Tell(platform::Utf8ToAnsi("Не удалось вывести результат"), Options.Encoding);
    return kFailed;
  }
  // With nothing found the message stands in the text: one line.
  if (outcome.Found == 0)
    Tell(viewer::NoFragmentsText(KeyText, Options.WholeWord), Options.Encoding);
  if (Options.Stats)
    TellCounts(outcome.Found == 0 ? 1 : outcome.Lines, outcome.Found, Options.Encoding);
  return outcome.Found == 0 ? kNothingFound : kFound;
}

// Everything standard input holds, or nothing on a read error.
std::optional<std::string> ReadStandardInput() {
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
    bytes.append(chunk, n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(stdin) != 0) return std::nullopt;
  return bytes;
}

int Run(const TFilterOptions& Options) {
  const TOutputEncoding encoding = Options.Encoding;
  // The key and the name in Windows-1251, as the viewer takes them from its key edit
  // and its command line.
  const std::string keyText = platform::Utf8ToAnsi(
      viewer::UpperCaseKey(
          QString::fromUtf8(Options.Key.data(), static_cast<qsizetype>(Options.Key.size())))
          .toStdString());
  const std::string fileName = platform::HostPathToAnsi(Options.FileName);
  const std::string key = viewer::FilterKey(keyText);
  if (const auto streamed = TStreamedDocument::Open(Options, fileName, key)) {
    return RunStreamed(*streamed, Options, keyText, key);
  }

  richedit::TTextModel model;
  {
    const bool fromInput = IsStandardInput(Options.FileName);
    std::optional<std::string> bytes =
        fromInput ? ReadStandardInput()
                  : viewer::ReadDocumentFile(
                        fileName, platform::ExtractFilePath(platform::GetModuleFileName()));
    if (bytes) {
      // Standard input has no name to tell rich text by: it is plain text.
      const auto decoded =
          viewer::DecodePlainDocument(*bytes, fromInput ? "-" : fileName, Options.InputEncoding);
      if (decoded && decoded->Replaced > 0) {
        Tell(fileName + ": " + viewer::DecodedTextNote(*decoded), encoding);
      }
    }
    if (!bytes || !viewer::LoadDocumentText(model, fromInput ? "-" : fileName, *bytes)) {
      Tell(platform::Utf8ToAnsi("Не удалось загрузить файл ") + platform::DisplayFileName(fileName),
           encoding);
      return kFailed;
    }
  }

  const viewer::TParagraphIndex index = viewer::IndexParagraphs(model.Text());
  // The lines are counted only when they choose the mode.
  const bool blockFilter = Options.BlockFilter.has_value()
                               ? *Options.BlockFilter
                               : viewer::ChooseBlockFilter(model.LineCount(), index.ParaCount);

  TellMixedWord(key, Options);

  viewer::TModelFilterText text(model);
  const viewer::TFilterOutcome outcome = viewer::RunFilter(
      text, index.Bounds, index.ParaCount, {key, blockFilter, Options.WholeWord}, nullptr);
  if (outcome.Found == 0) viewer::WriteNoFragments(model, keyText, Options.WholeWord);
  model.SetSelStart(0);

  if (outcome.Found == 0) {
    // The message result is the viewer's; here only its text is told.
    Tell(viewer::NoFragmentsText(keyText, Options.WholeWord), encoding);
  } else {
    const bool written = Options.Rtf ? WriteAll(stdout, model.SaveRichText())
                                     : WriteResult(stdout, model, WriteStyle(Options));
    if (!written) {
      Tell(platform::Utf8ToAnsi("Не удалось вывести результат"), encoding);
      return kFailed;
    }
  }
  if (Options.Stats) TellCounts(model.LineCount(), outcome.Found, encoding);
  return outcome.Found == 0 ? kNothingFound : kFound;
}

}  // namespace
}  // namespace filtertool

int main(int argc, char** argv) {
  using namespace filtertool;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseFilterOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "darvena-filter: %s\nTry 'darvena-filter --help'\n", error.c_str());
    return kFailed;
  }
  if (options->Help) {
    std::fputs(FilterUsage(), stdout);
    return kFound;
  }
  if (options->Version) {
    std::puts(FilterVersion().c_str());
    return kFound;
  }
  try {
    return Run(*options);
  } catch (const std::bad_alloc&) {
    Tell(platform::Utf8ToAnsi("Недостаточно памяти"), options->Encoding);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "darvena-filter: %s\n", e.what());
  }
  return kFailed;
}
