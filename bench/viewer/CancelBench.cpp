// viewer_cancel_bench [MEGABYTES]: how the main window answers during long work. A
// generated dictionary (50 MB by default) is loaded, and then filtered by a key with millions
// of matches: once to the end, while a timer every 5 ms notes how long window
// messages waited, and then again with "Отмена" clicked at several moments of the
// run, each time noting how long after that moment the run had ended with the whole
// text back.
//
// The peer, timed by the same timer for as long as the run took: a plain loop that
// fills memory in small pieces and lets messages through every 20 ms, as the run
// means to. Its waits are what this machine allows any such program: a virtual
// machine can hold a running thread up for tens of milliseconds without a trace in
// the thread's own processor time.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/viewer/BenchWindow.h"
#include "platform/CodePage.h"
#include "platform/Machine.h"
#include "platform/TickCount.h"
#include "viewer/DocumentTable.h"
#include "viewer/MainForm.h"

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Notes, every 5 ms while Busy says so, how long the message loop kept the timer
// waiting.
class TWaitLog {
 public:
  explicit TWaitLog(const bool& busy) : busy_(busy) {
    ticks_.setInterval(5);
    ticks_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks_, &QTimer::timeout, [this] {
      const TClock::time_point now = TClock::now();
      if (busy_) waits_.push_back(Ms(now - last_));
      last_ = now;
    });
  }
  void Start() {
    waits_.clear();
    last_ = TClock::now();
    ticks_.start();
  }
  void Stop() { ticks_.stop(); }
  [[nodiscard]] double Longest() const {
    return waits_.empty() ? 0 : *std::max_element(waits_.begin(), waits_.end());
  }
  [[nodiscard]] int Over(double ms) const {
    return static_cast<int>(
        std::count_if(waits_.begin(), waits_.end(), [ms](double w) { return w > ms; }));
  }

 private:
  const bool& busy_;
  QTimer ticks_;
  std::vector<double> waits_;
  TClock::time_point last_;
};

// The peer: fills Buffer in 64 KB pieces for Duration, letting messages through
// every 20 ms of the tick count.
void PlainLoop(std::vector<char>& buffer, TClock::duration duration) {
  const TClock::time_point end = TClock::now() + duration;
  std::uint64_t lastPass = platform::GetTickCount64();
  std::size_t at = 0;
  unsigned char value = 0;
  while (TClock::now() < end) {
    std::memset(buffer.data() + at, value++, 64 << 10);
    at = (at + (64 << 10)) % buffer.size();
    if (platform::GetTickCount64() - lastPass >= 20) {
      QCoreApplication::processEvents();
      lastPass = platform::GetTickCount64();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
  const auto size = static_cast<std::size_t>(megabytes * 1024 * 1024);
  const auto file = bench::WriteDictionaryAtRest("darvena-cancel-bench", size);

  QApplication app(argc, argv);
  bench::TBenchWindow window;
  viewer::TMainForm& form = window.Form;
  viewer::TProgressBox& progress = window.Progress;
  viewer::Docs[1].FileName = platform::ToWindowsPath(file);
  bool loading = true;
  TWaitLog loadWaits(loading);
  loadWaits.Start();
  const TClock::time_point loadStart = TClock::now();
  if (!form.LoadDocument()) {
    std::fprintf(stderr, "the corpus did not load\n");
    return 1;
  }
  const TClock::duration load = TClock::now() - loadStart;
  loadWaits.Stop();
  app.processEvents();
  const std::string whole = form.Editor->Text();
  // The two commonest letters: every article holds both, over and over.
  const QString key = QString::fromUtf8("О А");

  TWaitLog waits(viewer::Busy);
  form.KeyEdit->setText(key);
  waits.Start();
  TClock::time_point start = TClock::now();
  form.FilterBitBtnClick();
  const TClock::duration run = TClock::now() - start;
  waits.Stop();
  const double runWait = waits.Longest();
  const int runOver = waits.Over(50);

  bool peerBusy = true;
  TWaitLog peerWaits(peerBusy);
  std::vector<char> buffer(64 << 20);
  peerWaits.Start();
  PlainLoop(buffer, run);
  peerWaits.Stop();
  const double peerWait = peerWaits.Longest();
  const int peerOver = peerWaits.Over(50);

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
  std::printf("run: %.0f ms; messages waited at most %.0f ms, over 50 ms %d times (budget 50)\n",
              Ms(run), runWait, runOver);
  std::printf(
      "peer (a plain loop letting messages through every 20 ms): at most %.0f ms, over 50 ms %d "
      "times\n",
      peerWait, peerOver);
  std::printf("loading: %.0f ms; messages waited at most %.0f ms, over 50 ms %d times\n", Ms(load),
              loadWaits.Longest(), loadWaits.Over(50));
  std::printf("whole text after the run: %.0f ms\n", Ms(restore));
  std::printf("cancel: %d times, ended at most %.0f ms after the click (mean %.0f; budget 200)%s\n",
              cancels, latest, cancels > 0 ? sum / cancels : 0.0,
              intact ? "" : "; THE WHOLE TEXT DID NOT COME BACK");
  std::printf(
      "result run=%.0f wait=%.0f over=%d peerwait=%.0f peerover=%d load=%.0f loadwait=%.0f "
      "loadover=%d restore=%.0f cancelmax=%.0f cancelmean=%.0f intact=%d\n",
      Ms(run), runWait, runOver, peerWait, peerOver, Ms(load), loadWaits.Longest(),
      loadWaits.Over(50), Ms(restore), latest, cancels > 0 ? sum / cancels : 0.0, intact ? 1 : 0);
  std::filesystem::remove_all(file.parent_path());
  return intact ? 0 : 1;
}
