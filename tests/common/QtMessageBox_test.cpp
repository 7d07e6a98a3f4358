// The Qt dialog front end of the message boxes, driven by key presses and clicks.
#include "common/ui/QtMessageBox.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/CodePage.h"

using namespace platform;

namespace {

// One application for the test program, made before the first test and destroyed
// after the last, while Qt is still whole.
class TApplicationEnvironment : public ::testing::Environment {
 public:
  // QApplication keeps references to argc and argv for its whole life, so they are members that
  // outlive it rather than locals.
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  // Kept as a writable array because argv needs char*, not a pointer to a string literal.
  char arg0_[16] = "common_ui_tests";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
};
// gtest takes ownership of the environment and calls SetUp before the first test and TearDown
// after the last.
[[maybe_unused]] ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

// Fails the current test when no QApplication exists.
void App() {
  ASSERT_NE(qApp, nullptr);
}

// Shows the box and, once it is up, lets `drive` act on it as a user would.
int ShowAndDrive(const TMessageBoxRequest& request, std::function<void(QMessageBox*)> drive) {
  App();
  // A zero-delay timer fires only once the box's own modal event loop runs, so by then
  // activeModalWidget is the box.
  QTimer::singleShot(0, [drive] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    drive(box);
  });
  // Blocks until the box is closed and returns the answer that the driving callback produced.
  return darvena::ui::ShowQtMessageBox(request);
}

// Compares the whole label text and returns nullptr when no button matches.
QAbstractButton* ButtonLabelled(QMessageBox* box, const QString& label) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == label) return b;
  return nullptr;
}

TEST(QtMessageBox, ShowsCaptionTextIconAndRussianButtons) {
  const auto request =
      MakeMessageBoxRequest(nullptr, Utf8ToAnsi("Первая строка\r\nвторая <b>"),
                            Utf8ToAnsi("Дарвена"), MB_YESNO | MB_ICONQUESTION, true, 0x19);
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  const int answer = ShowAndDrive(request, [&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    QAbstractButton* no = ButtonLabelled(box, QStringLiteral("Нет"));
    ASSERT_NE(no, nullptr);
    QTest::mouseClick(no, Qt::LeftButton);
  });
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(title, QStringLiteral("Дарвена"));
  // The CRLF becomes a lone LF, and "<b>" stays literal text instead of being read as markup.
  EXPECT_EQ(text, QStringLiteral("Первая строка\nвторая <b>"));
  EXPECT_EQ(icon, QMessageBox::Question);
}

TEST(QtMessageBox, EnterTakesTheDefaultButtonAndEscapeCancels) {
  const auto yesNo =
      MakeMessageBoxRequest(nullptr, "Replace?", "Darvena", MB_YESNO | MB_DEFBUTTON2, false, 0);
  EXPECT_EQ(ShowAndDrive(yesNo, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }),
            IDNO);
  const auto okCancel =
      MakeMessageBoxRequest(nullptr, "Go on?", "Darvena", MB_OKCANCEL | MB_ICONWARNING, true, 0x09);
  EXPECT_EQ(ShowAndDrive(okCancel, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }),
            IDCANCEL);
  // A box with only OK answers IDOK to Escape, and MB_TOPMOST sets the stays-on-top hint.
  const auto ok = MakeMessageBoxRequest(nullptr, "Done", "Darvena",
                                        MB_OK | MB_ICONINFORMATION | MB_TOPMOST, true, 0x09);
  bool onTop = false;
  EXPECT_EQ(ShowAndDrive(ok,
                         [&](QMessageBox* box) {
                           onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                           QTest::keyClick(box, Qt::Key_Escape);
                         }),
            IDOK);
  EXPECT_TRUE(onTop);
}

TEST(QtMessageBox, InstalledFrontEndAnswersPlatformBoxes) {
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  unsetenv("DARVENA_MSGBOX_ANSWERS");
  App();
  // With this front end installed, MessageBoxExA shows the Qt box; resetting it to empty at the
  // end keeps it out of the following tests.
  platform::SetMessageBoxFrontEnd(&darvena::ui::ShowQtMessageBox);
  QTimer::singleShot(0, [] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(ButtonLabelled(qobject_cast<QMessageBox*>(box), QStringLiteral("Отмена")),
                      Qt::LeftButton);
  });
  // Clicking Отмена makes MessageBoxExA return IDCANCEL.
  EXPECT_EQ(MessageBoxExA(nullptr, "t", "c", MB_OKCANCEL, 0x19), IDCANCEL);
  platform::SetMessageBoxFrontEnd({});
}

// A box asked for on a working thread appears among the application's windows, in
// the application's thread, and its answer reaches the working thread.
TEST(QtMessageBox, BoxFromAWorkingThreadIsShownInTheApplicationsThread) {
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  unsetenv("DARVENA_MSGBOX_ANSWERS");
  App();
  platform::SetMessageBoxFrontEnd(&darvena::ui::ShowQtMessageBox);
  std::atomic<int> answer{-1};
  std::thread work([&answer] {
    answer = MessageBoxExA(nullptr, "Replace?", "Worker", MB_YESNO | MB_ICONQUESTION, 0x19);
  });
  // The box runs its own event loop inside this thread's: a timer looks for it.
  QString title;
  bool workWaited = false;
  QTimer look;
  // The scan also records whether the worker was still waiting and whether the box belongs to the
  // application's thread, then clicks Нет.
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr || !box->isVisible()) continue;
      look.stop();
      title = box->windowTitle();
      workWaited = answer == -1 && box->thread() == qApp->thread();
      QTest::mouseClick(ButtonLabelled(box, QStringLiteral("Нет")), Qt::LeftButton);
    }
  });
  look.start(20);
  QElapsedTimer clock;
  clock.start();
  // This thread must keep processing events so the worker's box can be shown and answered; it
  // gives up after 10 seconds.
  while (answer == -1 && clock.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  look.stop();
  // Joined only after the loop, once the answer has arrived or time has run out.
  work.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(title, QStringLiteral("Worker"));
  EXPECT_TRUE(workWaited);
  platform::SetMessageBoxFrontEnd({});
}

TEST(QtMessageBox, NotInstalledWithoutADisplaySoBoxesNeverHang) {
  unsetenv("DARVENA_MSGBOX_TRANSCRIPT");
  unsetenv("DARVENA_MSGBOX_ANSWERS");
  App();
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  // With the offscreen platform, installing is refused, so the terminal front end stays in charge.
  EXPECT_FALSE(darvena::ui::InstallQtMessageBoxes());
  // The terminal front end answers the default at once when input is no terminal.
  if (!isatty(STDIN_FILENO)) {
    // MB_DEFBUTTON2 makes No the default, so the answer is IDNO.
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
  }
}

}  // namespace
