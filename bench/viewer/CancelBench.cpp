// viewer_cancel_bench [MEGABYTES]: how the main window answers during a long filter
// run. A generated dictionary (50 MB by default) is filtered by a key with millions
// of matches: once to the end, while a timer every 5 ms notes the longest time window
// messages waited, and then again with "Отмена" clicked at several moments of the
// run, each time noting how long after that moment the run had ended with the whole
// text back.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/corpus/Corpus.h"
#include "platform/CodePage.h"
#include "platform/Machine.h"
#include "viewer/DocumentTable.h"
#include "viewer/MainForm.h"

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time this thread has used, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
  const auto size = static_cast<std::size_t>(megabytes * 1024 * 1024);
  const auto folder = std::filesystem::temp_directory_path() / "darvena-cancel-bench";
  std::filesystem::create_directories(folder);
  const auto file = folder / "corpus.txt";
  bench::WriteCorpus(file, bench::TCorpusShape::Dictionary, size);

  QApplication app(argc, argv);
  viewer::TToolsForm tools;
  viewer::TProgressBox progress;
  viewer::TMainForm form(&tools, &progress);
  form.Timer1->stop();
  form.show();
  app.processEvents();
  viewer::Docs[1].FileName = platform::ToWindowsPath(file);
  if (!form.LoadDocument()) {
    std::fprintf(stderr, "the corpus did not load\n");
    return 1;
  }
  app.processEvents();
  const std::string whole = form.Editor->Text();
  // The two commonest letters: every article holds both, over and over.
  const QString key = QString::fromUtf8("О А");

  // The longest time between two passes of the message loop, on the wall clock and
  // in the processor time of the run's thread: the second does not grow when other
  // programs share the processors.
  TClock::duration longestWait{};
  double longestWork = 0;
  TClock::time_point lastTick = TClock::now();
  double lastCpu = ThreadCpuMs();
  QTimer ticks;
  ticks.setInterval(5);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const TClock::time_point now = TClock::now();
    const double cpu = ThreadCpuMs();
    if (viewer::Busy) {
      longestWait = std::max(longestWait, now - lastTick);
      longestWork = std::max(longestWork, cpu - lastCpu);
    }
    lastTick = now;
    lastCpu = cpu;
  });

  form.KeyEdit->setText(key);
  ticks.start();
  TClock::time_point start = TClock::now();
  form.FilterBitBtnClick();
  const TClock::duration run = TClock::now() - start;
  ticks.stop();
  const int found = viewer::Docs[1].Found;
  start = TClock::now();
  form.WholeTextBitBtnClick();
  const TClock::duration restore = TClock::now() - start;

  double latest = 0;
  double sum = 0;
  int cancels = 0;
  bool intact = true;
  for (const double fraction : {0.05, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9}) {
    form.KeyEdit->setText(QString());
    form.KeyEdit->setText(key);
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(run * fraction);
    bool busyAtCancel = false;
    QTimer click;
    click.setSingleShot(true);
    click.setTimerType(Qt::PreciseTimer);
    QObject::connect(&click, &QTimer::timeout, [&] {
      // The button is there only while the run works.
      busyAtCancel = viewer::Busy;
      if (busyAtCancel) progress.CancelBitBtn->click();
    });
    click.start(delay);
    const TClock::time_point runStart = TClock::now();
    form.FilterBitBtnClick();
    const double late = Ms(TClock::now() - (runStart + delay));
    click.stop();
    app.processEvents();
    if (!busyAtCancel) {
      std::printf("cancel at %2.0f%% of the run: the run (%.0f ms) was over\n", fraction * 100,
                  Ms(TClock::now() - runStart));
      continue;
    }
    intact = intact && form.Editor->Text() == whole && viewer::Docs[1].ShowsWholeText &&
             form.KeyEdit->text().isEmpty();
    std::printf("cancel at %2.0f%% of the run: ended %.0f ms later\n", fraction * 100, late);
    latest = std::max(latest, late);
    sum += late;
    ++cancels;
  }
  std::printf("document: %.1f MB, %d matches of \"О А\"\n", static_cast<double>(size) / (1 << 20),
              found);
  std::printf(
      "run: %.0f ms; messages waited at most %.0f ms, %.0f ms of the run's processor time "
      "(budget 50)\n",
      Ms(run), Ms(longestWait), longestWork);
  std::printf("whole text after the run: %.0f ms\n", Ms(restore));
  std::printf("cancel: %d times, ended at most %.0f ms after the click (mean %.0f; budget 200)%s\n",
              cancels, latest, cancels > 0 ? sum / cancels : 0.0,
              intact ? "" : "; THE WHOLE TEXT DID NOT COME BACK");
  std::printf(
      "result run=%.0f wait=%.0f work=%.0f restore=%.0f cancelmax=%.0f cancelmean=%.0f "
      "intact=%d\n",
      Ms(run), Ms(longestWait), longestWork, Ms(restore), latest, cancels > 0 ? sum / cancels : 0.0,
      intact ? 1 : 0);
  std::filesystem::remove_all(folder);
  return intact ? 0 : 1;
}
