// The setup window on real widgets: driven from a working thread, as the installer
// drives it, while this thread runs the window's event loop.
#include "setup/window/SetupWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "common/ui/QtMessageBox.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"

using namespace setup;

namespace {

// One QApplication for the whole test program, created before the first test and destroyed after
// the last, so the setup window persists from test to test.
class TApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = std::make_unique<QApplication>(argc_, argv_);
    // Keeps the application alive when the setup window is hidden or closed between tests.
    QApplication::setQuitOnLastWindowClosed(false);
  }
  void TearDown() override { app_.reset(); }

 private:
  // Members rather than locals, since QApplication keeps references to argc and argv for as long
  // as it lives.
  int argc_ = 1;
  char arg0_[20] = "setup_window_tests";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

// Runs `work` on a working thread while this thread runs the event loop, until the
// work has returned.
void RunWork(const std::function<void()>& work) {
  // Set by the worker once the work returns; the loop below polls it.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  // Processes events in slices of up to 10 ms so the worker's calls into the window run; after 30
  // s the loop gives up, but join still waits for the work.
  while (!done && clock.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
}

// Runs `look` in the window's thread, from the working thread, and waits for it.
void OnWindowThread(const std::function<void()>& look) {
  // Blocks the calling worker until `look` has run on the application's thread; calling it from
  // that thread itself would wait on itself.
  QMetaObject::invokeMethod(qApp, look, Qt::BlockingQueuedConnection);
}

// What a user sees of the setup window; looked at in the window's thread.
struct TSeen {
  bool Exists = false;
  bool Visible = false;
  QString Caption;
  QString Status;
  QRect Frame;
  int Maximum = -1;
  int Value = -1;
};

// The first top-level widget holding a progress bar, or nullptr when none does.
QWidget* FindSetupWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->findChild<QProgressBar*>() != nullptr) return w;
  return nullptr;
}

// Must run on the window's thread; with no window it returns Exists false and -1 for the bar's
// maximum and value.
TSeen Look() {
  TSeen seen;
  QWidget* const window = FindSetupWindow();
  if (window == nullptr) return seen;
  seen.Exists = true;
  seen.Visible = window->isVisible();
  seen.Caption = window->windowTitle();
  seen.Status = window->findChild<QLabel*>()->text();
  seen.Frame = window->frameGeometry();
  seen.Maximum = window->findChild<QProgressBar*>()->maximum();
  seen.Value = window->findChild<QProgressBar*>()->value();
  return seen;
}

TSeen LookFromWork() {
  TSeen seen;
  OnWindowThread([&seen] { seen = Look(); });
  return seen;
}

// A 408 x 76 frame centred on the primary screen, e.g. 1024 x 768 gives left 308 and top 346.
QRect ExpectedFrame() {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  return QRect((screen.width() - 408) / 2, (screen.height() - 76) / 2, 408, 76);
}

// Windows-1251 bytes, as the installer passes them; the window must show them decoded, as the
// QStringLiteral comparisons check.
const std::string kCaption = platform::Utf8ToAnsi("Установка файлов Дарвена 1.4 beta 7");
const std::string kTarget = platform::Utf8ToAnsi("C:\\Program Files\\Дарвена\\Darvena.exe");

TEST(SetupWindow, FirstShowStatusShowsTheWindowAndTheRangeWaitsForTheBar) {
  // The window survives between tests, so the calls before any ShowStatus are only tried when no
  // earlier test has made it.
  const bool fresh = FindSetupWindow() == nullptr;
  TSeen beforeRange, afterRange;
  RunWork([&] {
    if (fresh) {
      // Nothing to act on yet: no effect, no window, no wait.
      SetStatusText("early");
      SetProgressPos(2);
      HideWindow();
    }
    ShowStatus(kCaption, kTarget);
    SetProgressPos(0);
    SetProgressRange(3);
    // Read right after SetProgressRange returns, so the new maximum must already be on the bar.
    afterRange = LookFromWork();
  });
  EXPECT_TRUE(afterRange.Exists);
  EXPECT_TRUE(afterRange.Visible);
  EXPECT_EQ(afterRange.Caption, QStringLiteral("Установка файлов Дарвена 1.4 beta 7"));
  EXPECT_EQ(afterRange.Status, QStringLiteral("C:\\Program Files\\Дарвена\\Darvena.exe"));
  EXPECT_EQ(afterRange.Maximum, 3);
  EXPECT_EQ(afterRange.Frame, ExpectedFrame());

  // A topmost box with a title bar and no close box or system menu, its status
  // line and its text-less bar in their places.
  QWidget* const window = FindSetupWindow();
  ASSERT_NE(window, nullptr);
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
  // Status label and bar frame at fixed places inside the window.
  EXPECT_EQ(window->findChild<QLabel*>()->geometry(), QRect(2, 2, 399, 20));
  const auto* bar = window->findChild<QProgressBar*>();
  EXPECT_EQ(bar->parentWidget()->geometry(), QRect(2, 24, 400, 20));
  EXPECT_FALSE(bar->isTextVisible());
  // Closing it is refused.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
}

TEST(SetupWindow, ShownAgainAfterHidingAtTheSamePlaceWithNewTexts) {
  TSeen hidden, emptyTexts, again, tooFar, belowZero;
  RunWork([&] {
    ShowStatus("Copying", "first");
    SetProgressRange(3);
    SetProgressPos(2);
    HideWindow();
    hidden = LookFromWork();
    // Empty texts still show the window, with empty caption and status, at the same place.
    ShowStatus("", "");
    emptyTexts = LookFromWork();
    HideWindow();
    ShowStatus("Copying again", "second");
    again = LookFromWork();
    // Positions beyond the range stop at its ends, as on the common control.
    SetProgressPos(7);
    tooFar = LookFromWork();
    SetProgressPos(-1);
    belowZero = LookFromWork();
  });
  EXPECT_TRUE(hidden.Exists);
  EXPECT_FALSE(hidden.Visible);
  EXPECT_TRUE(emptyTexts.Visible);
  EXPECT_EQ(emptyTexts.Caption, QString());
  EXPECT_EQ(emptyTexts.Status, QString());
  EXPECT_EQ(emptyTexts.Frame, ExpectedFrame());
  EXPECT_TRUE(again.Visible);
  EXPECT_EQ(again.Caption, QStringLiteral("Copying again"));
  EXPECT_EQ(again.Status, QStringLiteral("second"));
  EXPECT_EQ(again.Frame, ExpectedFrame());
  // The position set before hiding survives the new ShowStatus.
  EXPECT_EQ(again.Value, 2);
  EXPECT_TRUE(FindSetupWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(tooFar.Value, 3);
  EXPECT_EQ(belowZero.Value, 0);
}

// Counts the paint events of a widget and notes its text at each.
class TPaintWatch : public QObject {
 public:
  // Points to the test's flag; only paints while it is set are counted.
  std::atomic<bool>* During = nullptr;
  int PaintsDuring = 0;
  QString LastPainted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && During->load()) {
      ++PaintsDuring;
      // The filter is installed only on the status label, so the cast holds.
      LastPainted = static_cast<QLabel*>(watched)->text();
    }
    // Returning false lets the label paint as usual.
    return false;
  }
};

TEST(SetupWindow, KeepsPaintingWhileTheWorkSleeps) {
  std::atomic<bool> sleeping{false};
  TPaintWatch watch;
  watch.During = &sleeping;
  int ticksDuring = 0;
  QTimer tick;
  // Fires every 50 ms; over the two-second sleep about forty ticks are expected, each asking the
  // label to repaint.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!sleeping) return;
    ++ticksDuring;
    // Something covers the window and uncovers it: it must paint again.
    if (QWidget* window = FindSetupWindow()) window->findChild<QLabel*>()->update();
  });
  tick.start(50);
  RunWork([&] {
    ShowStatus("Copying", "start");
    SetProgressRange(3);
    OnWindowThread(
        [&watch] { FindSetupWindow()->findChild<QLabel*>()->installEventFilter(&watch); });
    SetStatusText("riched32.dll");
    SetProgressPos(1);
    sleeping = true;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    sleeping = false;
  });
  tick.stop();
  // At least ten paints while the worker sleeps show the event loop keeps running on its own; the
  // last one shows the newest status.
  EXPECT_GE(ticksDuring, 20);
  EXPECT_GE(watch.PaintsDuring, 10);
  EXPECT_EQ(watch.LastPainted, QStringLiteral("riched32.dll"));
}

TEST(SetupWindow, QuestionFromTheWorkIsAskedWhileTheWindowIsHidden) {
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  unsetenv("DARVENA_MSGBOX_ANSWERS");
  platform::SetMessageBoxFrontEnd(&darvena::ui::ShowQtMessageBox);
  bool windowHiddenDuringQuestion = false;
  QString question;
  QTimer look;
  // Polls every 20 ms for a visible message box, records its text and whether the setup window was
  // hidden, and clicks the Russian yes button, matching the LANG_RUSSIAN the question is asked
  // with.
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr || !box->isVisible()) continue;
      look.stop();
      question = box->text();
      windowHiddenDuringQuestion = !FindSetupWindow()->isVisible();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Да")) QTest::mouseClick(b, Qt::LeftButton);
    }
  });
  look.start(20);
  int answer = -1;
  TSeen after;
  RunWork([&] {
    ShowStatus("Copying", "Darvena.exe");
    SetProgressRange(3);
    HideWindow();
    answer = platform::MessageBoxExA(nullptr, "Replace the newer file?", "Darvena",
                                     platform::MB_YESNO | platform::MB_ICONQUESTION |
                                         platform::MB_TASKMODAL | platform::MB_TOPMOST,
                                     platform::LANG_RUSSIAN);
    // The window comes back after the answer.
    ShowStatus("Copying", "Darvena.exe");
    after = LookFromWork();
  });
  look.stop();
  // Removes the Qt front end so later tests do not use it.
  platform::SetMessageBoxFrontEnd({});
  EXPECT_EQ(question, QStringLiteral("Replace the newer file?"));
  EXPECT_TRUE(windowHiddenDuringQuestion);
  EXPECT_EQ(answer, platform::IDYES);
  EXPECT_TRUE(after.Visible);
}

}  // namespace
