#include "tools/darvena-filter/StreamRun.h"

#include <unistd.h>

#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/Machine.h"
#include "platform/WinPath.h"
#include "tools/darvena-filter/StandardInput.h"
#include "tools/darvena-filter/UnitWriter.h"
#include "viewer/DocumentEncoding.h"
#include "viewer/DocumentFile.h"
#include "viewer/DocumentText.h"
#include "viewer/FileBreaks.h"
#include "viewer/StreamFilter.h"

namespace filtertool {
namespace {

// Larger files take the loaded path, which knows the model's limit on text length
// (a file of 1 GB less a byte always loads within it).
constexpr std::size_t kMaxStreamed = (std::size_t{1} << 30) - 1;
// The stretch one look at the file's encoding or shape takes before its pages go back.
constexpr std::size_t kWindow = 8u << 20;
// The stretch one thread filters at a time.
constexpr std::size_t kStretch = 4u << 20;

bool AllAscii(std::string_view Bytes) {
  constexpr std::size_t kStep = 4096;
  for (std::size_t from = 0; from < Bytes.size(); from += kStep) {
    unsigned char any = 0;
    for (const char c : Bytes.substr(from, kStep))
      any |= static_cast<unsigned char>(c);
    if (any >= 0x80) return false;
  }
  return true;
}

// What DetectTextEncoding says of the whole file, found window by window. Windows
// begin at an ASCII byte, which no UTF-8 sequence holds and no byte-order mark
// begins with: the file is UTF-8 when every window is valid UTF-8 and one has a
// multi-byte sequence. Windows-1251 text usually shows itself in the first window.
viewer::TTextEncoding DetectEncoding(const TMappedFile& File) {
  using viewer::TTextEncoding;
  const std::string_view bytes = File.Bytes();
  bool multiByte = false;
  std::size_t from = 0;
  do {
    std::size_t to = std::min(bytes.size(), from + kWindow);
    while (to < bytes.size() && static_cast<unsigned char>(bytes[to]) >= 0x80)
      ++to;
    const std::string_view window = bytes.substr(from, to - from);
    const TTextEncoding found = viewer::DetectTextEncoding(window);
    if (from == 0 && found != TTextEncoding::Utf8 && found != TTextEncoding::Cp1251) return found;
    if (found == TTextEncoding::Utf8) {
      multiByte = true;
    } else if (!AllAscii(window)) {
      File.Release(0, to);
      return TTextEncoding::Cp1251;
    }
    File.Release(from, to);
    from = to;
  } while (from < bytes.size());
  return multiByte ? TTextEncoding::Utf8 : TTextEncoding::Cp1251;
}

// MeasureText over the whole file, window by window on every core: windows end
// between two bytes that are no line breaks, so that no run of breaks is cut and
// their counts add up.
viewer::TTextShape MeasureFile(const TMappedFile& File) {
  const std::string_view bytes = File.Bytes();
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  struct TWindow {
    std::size_t From = 0;
    std::size_t To = 0;
    std::future<viewer::TTextShape> Shape;
  };
  std::deque<TWindow> running;
  viewer::TTextShape whole;
  bool endsWithBreak = false;
  std::size_t next = 0;
  for (;;) {
    while (running.size() < threads && next < bytes.size()) {
      std::size_t to = std::min(bytes.size(), next + kWindow);
      while (to < bytes.size() &&
             (viewer::IsBreakByte(bytes[to]) || viewer::IsBreakByte(bytes[to - 1])))
        ++to;
      const std::string_view window = bytes.substr(next, to - next);
      running.push_back({next, to, std::async(std::launch::async, [window] {
                           return viewer::MeasureText(window);
                         })});
      next = to;
    }
    if (running.empty()) break;
    const viewer::TTextShape shape = running.front().Shape.get();
    whole.Breaks += shape.Breaks;
    whole.ShortBreaks += shape.ShortBreaks;
    whole.ParaCount += shape.ParaCount - 1;
    endsWithBreak = shape.Lines == shape.Breaks;
    File.Release(running.front().From, running.front().To);
    running.pop_front();
  }
  if (!bytes.empty()) whole.Lines = whole.Breaks + (endsWithBreak ? 0 : 1);
  return whole;
}

}  // namespace

std::unique_ptr<TStreamedDocument> TStreamedDocument::Open(const TFilterOptions& Options,
                                                           const std::string& FileName,
                                                           const std::string& Key) {
  if (IsStandardInput(Options.FileName) || Options.Rtf || viewer::IsRichTextName(FileName) ||
      !viewer::TStreamFilter::CanStream({Key, false, Options.WholeWord})) {
    return nullptr;
  }
  const viewer::TInputEncoding wanted = Options.InputEncoding;
  if (wanted != viewer::TInputEncoding::Auto && wanted != viewer::TInputEncoding::Cp1251) {
    return nullptr;
  }
  const auto located = viewer::LocateDocumentFile(
      FileName, platform::ExtractFilePath(platform::GetModuleFileName()));
  if (!located) return nullptr;
  const auto posix = platform::ToPosixPath(*located);
  if (!posix) return nullptr;
  std::unique_ptr<TMappedFile> file =
      TMappedFile::Open(posix->string(), kMaxStreamed,
                        Encode(platform::Utf8ToAnsi("Не удалось загрузить файл ") +
                                   platform::DisplayFileName(FileName) + "\n",
                               Options.Encoding));
  if (!file) return nullptr;
  if (wanted == viewer::TInputEncoding::Auto &&
      DetectEncoding(*file) != viewer::TTextEncoding::Cp1251) {
    return nullptr;
  }
  return std::unique_ptr<TStreamedDocument>(new TStreamedDocument(std::move(file)));
}

bool TStreamedDocument::ChooseBlockFilter() const {
  const viewer::TTextShape shape = MeasureFile(*file_);
  return viewer::ChooseBlockFilter(static_cast<int>(shape.Lines),
                                   static_cast<int>(shape.ParaCount));
}

TStreamedDocument::TOutcome TStreamedDocument::Filter(const viewer::TFilterRequest& Request,
                                                      const TWriteStyle& Style, bool Counted,
                                                      std::size_t Stretch) const {
  const viewer::TStreamFilter filter(Request, Counted || Style.Color);
  const std::string_view text = file_->Bytes();
  if (Stretch == 0) Stretch = kStretch;
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());

  // Each stretch is filtered into a writer of its own, on a thread of its own, as
  // many at once as there are cores; the stretches are written out in order, each
  // as soon as it and those before it are done. The next stretch starts before the
  // one done is written, so there is one writer more than threads, and a writer is
  // used again once its stretch is out.
  struct TStretch {
    std::size_t From = 0;
    std::size_t To = 0;
    TUnitWriter* Writer = nullptr;
    std::future<viewer::TStreamTally> Tally;
  };
  std::vector<std::unique_ptr<TUnitWriter>> writers;
  for (std::size_t k = 0; k <= threads; ++k)
    writers.push_back(std::make_unique<TUnitWriter>(Style));
  std::deque<TStretch> running;
  viewer::TStreamTally total;
  TOutcome outcome;
  std::size_t next = 0;
  std::size_t count = 0;
  auto startStretches = [&] {
    while (running.size() < threads && next < text.size()) {
      TStretch stretch;
      stretch.From = next;
      stretch.To = filter.CutAt(text, next, next + Stretch);
      stretch.Writer = writers[count++ % writers.size()].get();
      stretch.Writer->Clear();
      stretch.Tally = std::async(std::launch::async, [&filter, text, from = stretch.From,
                                                      to = stretch.To, writer = stretch.Writer]() {
        return filter.Run(text, from, to, *writer);
      });
      next = stretch.To;
      running.push_back(std::move(stretch));
    }
  };
  startStretches();
  while (!running.empty()) {
    TStretch done = std::move(running.front());
    running.pop_front();
    total.Append(done.Tally.get());
    startStretches();
    if (outcome.Written) outcome.Written = done.Writer->WriteOut(STDOUT_FILENO);
    file_->Release(done.From, done.To);
  }
  if (total.KeptUnits > 0 && !total.EndsWithBreak && outcome.Written) {
    writers.front()->EndText();
    outcome.Written = writers.front()->WriteOut(STDOUT_FILENO);
  }
  outcome.Found = total.Found();
  outcome.Lines = total.Lines();
  return outcome;
}

}  // namespace filtertool
