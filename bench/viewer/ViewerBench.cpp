// viewer_bench [MEGABYTES] [--no-utf8]: generates a dictionary (100 MB by default),
// opens it in the main window as the user would, filters it by two words, shows the
// whole text again, switches tabs, and prints each phase against its budget, the
// search against ripgrep and the opening against glogg on the same bytes.
// --no-utf8 leaves out the load of the dictionary converted to UTF-8.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "GloggPeer.h"
#include "bench/corpus/Corpus.h"
#include "bench/viewer/BenchWindow.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "richedit/TextModel.h"
#include "viewer/DocumentEncoding.h"
#include "viewer/DocumentTable.h"
#include "viewer/FilterEngine.h"
#include "viewer/MainForm.h"
#include "viewer/ModelFilterText.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The wall time of a shell command, or a negative number when it failed to run.
double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double t = Seconds(start);
  return rc == -1 ? -1 : t;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
  const bool withUtf8 = !(argc > 2 && std::string(argv[2]) == "--no-utf8");
  const auto size = static_cast<std::size_t>(megabytes * 1024 * 1024);
  const auto file = bench::WriteDictionaryAtRest("darvena-bench", size);
  const auto folder = file.parent_path();

  QApplication app(argc, argv);
  bench::TBenchWindow window;
  viewer::TMainForm& form = window.Form;
  const long baseKb = PeakKilobytes();

  viewer::Docs[1].FileName = platform::ToWindowsPath(file);
  auto start = std::chrono::steady_clock::now();
  if (!form.LoadDocument()) {
    std::fprintf(stderr, "the corpus did not load\n");
    return 1;
  }
  app.processEvents();
  const double load = Seconds(start);

  const std::string key = platform::Utf8ToAnsi("КОТ ПЁС");
  form.KeyEdit->setText(QString::fromStdString(platform::AnsiToUtf8(key)));
  start = std::chrono::steady_clock::now();
  form.FilterBitBtnClick();
  app.processEvents();
  const double filter = Seconds(start);
  const int found = viewer::Docs[1].Found;

  const long peakKb = PeakKilobytes();

  // "Показать весь текст", as its button does it: the key emptied and typed again.
  start = std::chrono::steady_clock::now();
  form.WholeTextBitBtnClick();
  app.processEvents();
  const double wholeText = Seconds(start);
  // Switching back and forth between the dictionary and a small second document: the
  // time of a switch to the dictionary, the mean of three.
  double tabSwitch = -1;
  {
    const auto small = folder / "small.txt";
    bench::WriteCorpus(small, bench::TCorpusShape::Dictionary, 64 * 1024);
    viewer::Docs[2].FileName = platform::ToWindowsPath(small);
    if (form.LoadDocument()) {
      app.processEvents();
      double total = 0;
      for (int i = 0; i < 3; ++i) {
        form.TabControl->SetTabIndex(1);
        form.TabControlChange();
        app.processEvents();
        start = std::chrono::steady_clock::now();
        form.TabControl->SetTabIndex(0);
        form.TabControlChange();
        app.processEvents();
        total += Seconds(start);
      }
      tabSwitch = total / 3;
      form.TabControl->SetTabIndex(1);
      form.TabControlChange();
      form.CloseCmdExecute();
      app.processEvents();
    }
  }
  const std::optional<bench::TGloggOpening> glogg = bench::OpenInGlogg(file);

  // One word, the engine alone on the editor's model, against ripgrep on the file.
  double oneWord = 0;
  {
    richedit::TTextModel model;
    form.Editor->Clear();
    model.LoadPlainText(platform::ReadWholeFile(viewer::Docs[1].FileName));
    const auto index = viewer::IndexParagraphs(model.Text());
    viewer::TModelFilterText text(model);
    start = std::chrono::steady_clock::now();
    const auto outcome = viewer::RunFilter(text, index.Bounds, index.ParaCount,
                                           {platform::Utf8ToAnsi("ДОМ "), false, false}, nullptr);
    oneWord = Seconds(start);
    std::printf("one word: %d matches\n", outcome.Found);
  }
  const std::string needle = platform::Utf8ToAnsi("дом");
  const std::string rg = "rg -i -F -c --encoding windows-1251 '" + platform::AnsiToUtf8(needle) +
                         "' '" + file.string() + "' >/dev/null";
  const double rgTime = TimeCommand(rg);
  // Peers of the load and of the two-word run on the same bytes: iconv converting
  // the file to UTF-8 (a read and a pass over every byte, as the load makes), and a
  // ripgrep pipeline keeping the lines with both words.
  const double iconvTime =
      TimeCommand("iconv -f CP1251 -t UTF-8 '" + file.string() + "' >'" + folder.string() + "/u8'");
  const double rg2Time = TimeCommand("rg -i -F --encoding windows-1251 'кот' '" + file.string() +
                                     "' | rg -i -F 'пёс' >/dev/null");

  // The same dictionary in UTF-8 (iconv's output above): its load in the window,
  // iconv turning it back into Windows-1251, and the encoding check alone, on the
  // bytes as read and with one bad byte at their end (the whole file is read, and
  // then it is Windows-1251).
  double loadUtf8 = -1;
  double iconvBack = -1;
  double detect = -1;
  double detectBad = -1;
  double utf8Mb = 0;
  const std::string utf8File = folder.string() + "/u8";
  if (iconvTime > 0 && withUtf8) {
    form.CloseCmdExecute();
    app.processEvents();
    viewer::Docs[1].FileName = platform::ToWindowsPath(utf8File);
    start = std::chrono::steady_clock::now();
    const bool loaded = form.LoadDocument();
    app.processEvents();
    loadUtf8 = Seconds(start);
    if (!loaded) std::fprintf(stderr, "the UTF-8 corpus did not load\n");
    form.CloseCmdExecute();
    app.processEvents();
    iconvBack = TimeCommand("iconv -f UTF-8 -t CP1251 '" + utf8File + "' >/dev/null");
    std::string bytes = platform::ReadWholeFile(platform::ToWindowsPath(utf8File));
    start = std::chrono::steady_clock::now();
    const viewer::TTextEncoding readAs = viewer::DetectTextEncoding(bytes);
    detect = Seconds(start);
    // The last byte made bad in place: a longer copy would be timed on pages the
    // kernel has just handed out, not on the text as the load reads it.
    if (!bytes.empty()) bytes.back() = '\xFF';
    start = std::chrono::steady_clock::now();
    const viewer::TTextEncoding readAsBad = viewer::DetectTextEncoding(bytes);
    detectBad = Seconds(start);
    utf8Mb = static_cast<double>(bytes.size()) / (1024 * 1024);
    std::printf("UTF-8 copy: %.1f MB, read as %s; with a bad last byte as %s\n",
                static_cast<double>(bytes.size()) / (1024 * 1024), viewer::EncodingName(readAs),
                viewer::EncodingName(readAsBad));
  }

  const double fileMb = static_cast<double>(size) / (1024 * 1024);
  std::printf("document: %.1f MB, %d paragraphs, %d matches of two words\n", fileMb,
              viewer::Docs[1].ParaCount, found);
  std::printf("load:          %.3f s  = %.2f of the 1.5 s budget\n", load, load / 1.5);
  std::printf("two-word run:  %.3f s  = %.2f of the 0.5 s budget\n", filter, filter / 0.5);
  if (rgTime > 0) {
    std::printf("one-word run:  %.3f s  = %.2f x rg -i -F (%.3f s; budget 2.00)\n", oneWord,
                oneWord / rgTime, rgTime);
  } else {
    std::printf("one-word run:  %.3f s  (rg not available)\n", oneWord);
  }
  std::printf("peak memory:   %.2f x the file's size, over the empty window (budget 4.00)\n",
              static_cast<double>(peakKb - baseKb) * 1024 / static_cast<double>(size));
  if (iconvTime > 0) std::printf("load against iconv to UTF-8: %.2f\n", load / iconvTime);
  if (rg2Time > 0) std::printf("two-word run against rg | rg: %.2f\n", filter / rg2Time);
  const double peak = static_cast<double>(peakKb - baseKb) * 1024 / static_cast<double>(size);
  const double peakTotal = static_cast<double>(peakKb) * 1024 / static_cast<double>(size);
  std::printf("whole text:    %.3f s  = %.2f of the 0.1 s budget\n", wholeText, wholeText / 0.1);
  std::printf("tab switch:    %.3f s  = %.2f of the 0.1 s budget\n", tabSwitch, tabSwitch / 0.1);
  std::printf("peak memory:   %.2f x the file's size with the empty window\n", peakTotal);
  if (glogg) {
    std::printf("glogg opening: %.3f s (the window: %.2f x), peak %.2f x the file's size\n",
                glogg->Seconds, load / glogg->Seconds,
                glogg->PeakBytes / static_cast<double>(size));
  } else {
    std::printf("glogg: not installed, or it did not finish\n");
  }
  if (loadUtf8 > 0) {
    std::printf(
        "UTF-8 load:    %.3f s  = %.2f x the Windows-1251 load, %.2f x iconv -f utf-8 "
        "-t cp1251 (%.3f s)\n",
        loadUtf8, loadUtf8 / load, loadUtf8 / iconvBack, iconvBack);
    std::printf(
        "encoding check: %.3f s (%.3f s with a bad last byte) = %.3f of the "
        "Windows-1251 load (budget 0.10)\n",
        detect, detectBad, std::max(detect, detectBad) / load);
    const double per100 = std::max(detect, detectBad) * megabytes / utf8Mb;
    std::printf("encoding check of %.0f MB of UTF-8: %.3f s = %.3f of the Windows-1251 load\n",
                megabytes, per100, per100 / load);
  }
  // One line for scripts that gather several runs.
  std::printf(
      "result load=%.3f filter=%.3f oneword=%.3f peak=%.2f iconv=%.3f rg=%.3f rg2=%.3f "
      "loadu8=%.3f iconvback=%.3f detect=%.3f detectbad=%.3f u8mb=%.1f whole=%.3f tab=%.3f "
      "peaktotal=%.2f glogg=%.3f gloggpeak=%.2f\n",
      load, filter, oneWord, peak, iconvTime, rgTime, rg2Time, loadUtf8, iconvBack, detect,
      detectBad, utf8Mb, wholeText, tabSwitch, peakTotal, glogg ? glogg->Seconds : -1.0,
      glogg ? glogg->PeakBytes / static_cast<double>(size) : -1.0);
  std::filesystem::remove_all(folder);
  return 0;
}
