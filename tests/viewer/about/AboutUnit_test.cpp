/*
 * Tests the about box by driving the real form under Qt. Each test's fixture creates one
 * QApplication for the whole process and fixes the time zone, locale and product globals. It also
 * installs a shell script as the link handler; the script appends every link it receives to a log
 * file, which `Opened` polls. Only then is the form built and shown. Tests read label texts,
 * palettes and rich-edit formats, and simulate hover, clicks and keys. `TEnabledWatcher` records
 * when a link label is disabled and re-enabled, so a test can check how long the label waits and
 * how many times a link opens.
 */
#include "viewer/about/AboutUnit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/CommonUnit.h"
#include "platform/CodePage.h"
#include "tests/support/TempMachine.h"
#include "viewer/about/LetterSubject.h"

namespace viewer {
namespace {

namespace fs = std::filesystem;

// `QString::toStdString` yields UTF-8, so expectations can be written as UTF-8 literals.
std::string Utf8(const QString& text) {
  return text.toStdString();
}

// The colour a widget's text is drawn in.
QColor TextColor(const QWidget* widget) {
  // Every colour check in these tests compares this palette role, not a style sheet.
  return widget->palette().color(QPalette::WindowText);
}

// Records the enabled states a widget goes through, with the time of each change.
class TEnabledWatcher : public QObject {
 public:
  // The filter is installed and the clock started at construction, so `AtMs` counts from when
  // watching began.
  explicit TEnabledWatcher(QWidget* widget) : widget_(widget) {
    widget->installEventFilter(this);
    clock_.start();
  }
  // `EnabledChange` arrives after the state has changed, so `isEnabled()` gives the new state.
  // Returning false lets the widget still handle the event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::EnabledChange)
      Changes.push_back({widget_->isEnabled(), TextColor(widget_), clock_.elapsed()});
    return false;
  }
  // One snapshot per change: the new state, the text colour at that moment, and the milliseconds
  // since construction.
  struct TChange {
    bool Enabled;
    QColor Color;
    qint64 AtMs;
  };
  // In order of arrival.
  std::vector<TChange> Changes;

 private:
  // Not owned; the widget must outlive the watcher.
  QWidget* widget_;
  QElapsedTimer clock_;
};

// Builds a fresh, exposed form before each test and points link opening at a logging script.
class TAboutFormTest : public testing::Test {
 protected:
  TAboutFormTest() {
    // `QApplication` keeps references to `argc` and `argv` for its whole life, hence the statics;
    // later fixtures reuse the same `qApp`.
    if (qApp == nullptr) {
      static int argc = 1;
      static char name[] = "about_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
    // A POSIX TZ offset has the opposite sign, so MSK-3 means UTC+3, which the letter subject is
    // expected to show.
    setenv("TZ", "MSK-3", 1);
    tzset();
    // `LC_ALL` would override `LANG`, so it is removed first.
    unsetenv("LC_ALL");
    setenv("LANG", "ru_RU.UTF-8", 1);
    // Set before the form is built; the text tests expect exactly these title and version values.
    darvena::ProductName = "Darvena";
    darvena::RusTitle = platform::Utf8ToAnsi("Дарвена");
    darvena::VersionText = "1.4 beta 7";
    // The letter test expects this identifier to appear as "0419" in the subject.
    darvena::UserLCID = 0x0419;

    // The desktop's handler of links: writes each link it is given on a line.
    Log = Machine.Root() / "opened.txt";
    const fs::path handler = Machine.Root() / "open-handler";
    // The script appends its first argument, followed by a newline, to the log, whose path is
    // embedded in single quotes.
    darvena::test::WriteFileBytes(handler,
                                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Log.string() + "'\n");
    // Gives the owner read, write and execute permission, so the script can run.
    fs::permissions(handler, fs::perms::owner_all);
    setenv("DARVENA_OPEN_HANDLER", handler.c_str(), 1);

    // Waiting for exposure lets mouse moves, clicks and focus reach the widgets.
    Form = std::make_unique<TAboutForm>();
    Form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  // Only the handler variable is reset; the time zone and language stay set for later tests.
  ~TAboutFormTest() override { unsetenv("DARVENA_OPEN_HANDLER"); }

  // The links the handler was given, once it has written the expected number.
  std::vector<std::string> Opened(size_t expected) {
    // Polls up to 100 times at 50 ms, about 5 s in all. If the log never reaches `expected` lines,
    // whatever lines exist are returned.
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      lines.clear();
      std::string all = darvena::test::ReadFileBytes(Log);
      // A trailing piece without '\n' is not counted as a line.
      for (size_t at; (at = all.find('\n')) != std::string::npos; all.erase(0, at + 1))
        lines.push_back(all.substr(0, at));
      if (lines.size() >= expected) break;
      QThread::msleep(50);
    }
    return lines;
  }

  void MoveMouseTo(QWidget* widget) { QTest::mouseMove(widget, widget->rect().center()); }

  // Members are destroyed in reverse order, so the form goes before the temporary machine that
  // holds the log and script.
  darvena::test::TTempMachine Machine;
  fs::path Log;
  std::unique_ptr<TAboutForm> Form;
};

TEST_F(TAboutFormTest, ShowsTitleVersionAndLinks) {
  EXPECT_EQ(Utf8(Form->Label1->text()), "Дарвена");
  EXPECT_EQ(Utf8(Form->DescrLabel->text()), "тессарел");
  EXPECT_EQ(Utf8(Form->VersionLabel->text()), "версия 1.4 beta 7");
  EXPECT_EQ(Utf8(Form->WareLabel->text()), "Программа бесплатная, распространяется свободно");
  EXPECT_EQ(Utf8(Form->WebLabel->text()), "Обновления и другие программы:");
  EXPECT_EQ(Utf8(Form->URL1Label->text()), "darvena.example.org");
  EXPECT_EQ(Utf8(Form->MailLabel->text()), "Письмо автору");
  EXPECT_EQ(Utf8(Form->MailLabel->toolTip()), "Правка и отправка");
  EXPECT_EQ(Utf8(Form->AddressEdit->text()), "author@example.org");
  EXPECT_TRUE(Form->AddressEdit->isReadOnly());
  EXPECT_FALSE(Form->AddressEdit->hasFrame());
  EXPECT_FALSE(Form->windowTitle().isEmpty());

  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(Form->size(), QSize(374, 344));
  EXPECT_EQ(Form->minimumSize(), Form->maximumSize());
  EXPECT_EQ(Form->GroupBox1->height(), 95);
  EXPECT_EQ(TextColor(Form->Label1), QColor(0, 255, 0));
  EXPECT_EQ(Form->Label1->palette().color(QPalette::Window), QColor(0, 128, 0));
  EXPECT_TRUE(Form->Label1->font().bold());
  EXPECT_EQ(TextColor(Form->VersionLabel), QColor(0, 128, 0));
  EXPECT_TRUE(Form->VersionLabel->font().italic());
  // Both link labels share the idle link look: blue, bold and underlined, with a pointing-hand
  // cursor.
  for (const QLabel* link :
       {static_cast<QLabel*>(Form->URL1Label), static_cast<QLabel*>(Form->MailLabel)}) {
    EXPECT_EQ(TextColor(link), QColor(0, 0, 255));
    EXPECT_TRUE(link->font().bold() && link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }
}

TEST_F(TAboutFormTest, HelpTextHasGreenHeadingsAndPlainParagraphs) {
  const richedit::TRichEdit* help = Form->HelpRichEdit;
  // The rich edit holds ANSI text, converted here so it can be compared with UTF-8 literals.
  const std::string text = platform::AnsiToUtf8(help->Text());
  // `rfind(prefix, 0) == 0` is a starts-with test; paragraphs are separated by "\r\n".
  EXPECT_EQ(text.rfind("Назначение:\r\nБыстрый удобный поиск информации в текстах вольного "
                       "стиля.\r\n\r\nФильтрующий просмотр:\r\nПоддерживаются два вида фильтрации "
                       "- СТРОКОВАЯ и АБЗАЦНАЯ. При строковой фильтрации",
                       0),
            0u)
      << text;
  const std::string end = "содержащие всё, заданное Вами.\r\n";
  // Ends-with test on the final paragraph, including its line break.
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  EXPECT_NE(text.find("опции \"Целиком\""), std::string::npos);

  // Finds the first occurrence of the phrase anywhere in the text and returns the character format
  // at its start.
  const auto at = [&](const char* utf8) {
    const int offset = help->FindText(platform::Utf8ToAnsi(utf8), 0, help->TextLength(), false);
    EXPECT_GE(offset, 0) << utf8;
    return help->Model().FormatAt(offset);
  };
  for (const char* heading : {"Назначение:", "Фильтрующий просмотр:"}) {
    const richedit::TCharFormat format = at(heading);
    EXPECT_EQ(format.Color, (richedit::TRgb{0, 128, 0})) << heading;
    EXPECT_TRUE(format.Styles.Bold && format.Styles.Underline && !format.Styles.Italic);
  }
  for (const char* plain : {"Быстрый", "Поддерживаются", "При абзацной", "Ключ поиска", "Вами."}) {
    const richedit::TCharFormat format = at(plain);
    EXPECT_EQ(format.Color, richedit::kBlack) << plain;
    EXPECT_EQ(format.Styles, richedit::TFontStyles{}) << plain;
  }

  // The purpose and the two filterings are bulleted paragraphs, the headings and
  // the key's description are not.
  const auto bulleted = [&](const char* utf8) {
    const int offset = help->FindText(platform::Utf8ToAnsi(utf8), 0, help->TextLength(), false);
    EXPECT_GE(offset, 0) << utf8;
    return help->ParagraphBullets(offset);
  };
  for (const char* on : {"Быстрый", "Поддерживаются", "При строковой", "При абзацной"})
    EXPECT_TRUE(bulleted(on)) << on;
  for (const char* off :
       {"Назначение:", "Фильтрующий просмотр:", "Ключ поиска", "Можно ввести", "Если ввести"})
    EXPECT_FALSE(bulleted(off)) << off;
  // The empty paragraphs between the pieces are not bulleted either.
  const int heading =
      help->FindText(platform::Utf8ToAnsi("Фильтрующий"), 0, help->TextLength(), false);
  // The text has "\r\n\r\n" before the heading, so the heading's offset minus 2 falls in the empty
  // paragraph between the pieces.
  EXPECT_FALSE(help->ParagraphBullets(heading - 2));

  EXPECT_TRUE(help->ReadOnly());
  EXPECT_EQ(help->ScrollBars(), richedit::TRichEdit::TScrollBars::Vertical);
  EXPECT_EQ(help->SelStart(), 0);
  EXPECT_EQ(help->SelLength(), 0);
  // The help text starts with no selection, with the caret at 0 and keyboard focus on it.
  EXPECT_EQ(QApplication::focusWidget(), help);
}

// Only the label under the pointer is red; moving to a non-link label restores blue.
TEST_F(TAboutFormTest, LinkUnderTheMouseTurnsRed) {
  MoveMouseTo(Form->URL1Label);
  EXPECT_EQ(TextColor(Form->URL1Label), QColor(255, 0, 0));
  EXPECT_EQ(TextColor(Form->MailLabel), QColor(0, 0, 255));

  MoveMouseTo(Form->MailLabel);
  EXPECT_EQ(TextColor(Form->URL1Label), QColor(0, 0, 255));
  EXPECT_EQ(TextColor(Form->MailLabel), QColor(255, 0, 0));

  MoveMouseTo(Form->WebLabel);
  EXPECT_EQ(TextColor(Form->MailLabel), QColor(0, 0, 255));
}

TEST_F(TAboutFormTest, LetterOpensOnceWithTheLabelDisabledMeanwhile) {
  // The press and release are posted before the synchronous click, so they sit in the queue while
  // the first click is being handled.
  TEnabledWatcher watcher(Form->MailLabel);
  // An impatient second click, waiting in the queue when the first one is handled.
  const QPoint centre = Form->MailLabel->rect().center();
  const QPointF global = Form->MailLabel->mapToGlobal(QPointF(centre));
  QCoreApplication::postEvent(Form->MailLabel,
                              new QMouseEvent(QEvent::MouseButtonPress, QPointF(centre), global,
                                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(Form->MailLabel,
                              new QMouseEvent(QEvent::MouseButtonRelease, QPointF(centre), global,
                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  QTest::mouseClick(Form->MailLabel, Qt::LeftButton);

  // Exactly one disable/enable cycle proves the queued click neither reopened the link nor started
  // a second wait.
  ASSERT_EQ(watcher.Changes.size(), 2u);
  EXPECT_FALSE(watcher.Changes[0].Enabled);
  // A waiting link does not look like one.
  EXPECT_NE(watcher.Changes[0].Color, QColor(0, 0, 255));
  EXPECT_NE(watcher.Changes[0].Color, QColor(255, 0, 0));
  EXPECT_TRUE(watcher.Changes[1].Enabled);
  // The label stays disabled for at least `kLinkWaitMs`.
  EXPECT_GE(watcher.Changes[1].AtMs - watcher.Changes[0].AtMs, kLinkWaitMs);
  EXPECT_TRUE(Form->MailLabel->isEnabled());

  // Flushes any still-queued click, then gives the handler script time to write.
  QCoreApplication::processEvents();
  QThread::msleep(300);
  const std::vector<std::string> opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  // The subject comes from `LetterSubject`, URL-encoded with %20. The time-zone part follows from
  // TZ MSK-3, and "0419" comes from `UserLCID`.
  EXPECT_EQ(opened[0], "mailto:author@example.org?subject=" + LetterSubject());
  EXPECT_EQ(opened[0].rfind("mailto:author@example.org?subject=Darvena%201.4%20beta%207%20(Win", 0),
            0u);
  EXPECT_NE(opened[0].find("%20Russian%200419,%20UTC+3)"), std::string::npos) << opened[0];
}

TEST_F(TAboutFormTest, ClicksDuringTheWaitAreDropped) {
  // Clicks that arrive while the window is blocked by the wait, as a person's do.
  QLabel* label = Form->URL1Label;
  const QPointF centre(label->rect().center());
  const QPointF global = label->mapToGlobal(centre);
  // Posts three clicks at about 300, 1100 and 1900 ms, while `mouseClick` on the main thread is
  // still inside the wait. `postEvent` may be called from another thread.
  std::thread impatient([label, centre, global] {
    for (int click = 0; click < 3; ++click) {
      std::this_thread::sleep_for(std::chrono::milliseconds(click == 0 ? 300 : 800));
      QCoreApplication::postEvent(
          label, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(
          label, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier));
    }
  });
  QTest::mouseClick(label, Qt::LeftButton);
  // Joining first ensures all posted clicks are queued before they are flushed.
  impatient.join();
  EXPECT_TRUE(label->isEnabled());
  QCoreApplication::processEvents();
  QThread::msleep(300);
  // Asking for 2 lines makes the helper poll the full ~5 s; exactly one link must appear.
  EXPECT_EQ(Opened(2), std::vector<std::string>{"http://darvena.example.org"});
}

TEST_F(TAboutFormTest, WebSiteOpensFromItsLabel) {
  TEnabledWatcher watcher(Form->URL1Label);
  QTest::mouseClick(Form->URL1Label, Qt::LeftButton);
  ASSERT_EQ(watcher.Changes.size(), 2u);
  EXPECT_FALSE(watcher.Changes[0].Enabled);
  EXPECT_GE(watcher.Changes[1].AtMs - watcher.Changes[0].AtMs, kLinkWaitMs);
  EXPECT_EQ(Opened(1), std::vector<std::string>{"http://darvena.example.org"});
}

TEST_F(TAboutFormTest, LinkWithoutHandlerStillComesBack) {
  // A handler path that does not exist; the label must still be re-enabled and the form must stay
  // open.
  setenv("DARVENA_OPEN_HANDLER", (Machine.Root() / "no-such-handler").c_str(), 1);
  QTest::mouseClick(Form->URL1Label, Qt::LeftButton);
  EXPECT_TRUE(Form->URL1Label->isEnabled());
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(TAboutFormTest, EscClosesFromEveryControl) {
  const std::vector<QWidget*> controls = {Form->HelpRichEdit, Form->AddressEdit, Form->GroupBox1,
                                          Form->URL1Label, Form.get()};
  // Esc hides the form, so it is shown again at the start of each round. Typing "ab " first checks
  // that ordinary keys, including space, do not close it.
  for (QWidget* control : controls) {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    control->setFocus();
    QTest::keyClicks(control, "ab ");
    EXPECT_TRUE(Form->isVisible()) << control->objectName().toStdString();
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible()) << control->objectName().toStdString();
  }
}

TEST_F(TAboutFormTest, ShownModallyUntilEsc) {
  // Destroys the fixture's form, so the only about box is the one `ShowAboutBox` creates.
  Form.reset();
  bool shownAbout = false;
  // A zero-delay timer fires inside the modal loop of `ShowAboutBox`, which blocks until the box
  // closes. Esc is sent to the help control when it is found.
  QTimer::singleShot(0, [&shownAbout] {
    QWidget* shown = QApplication::activeModalWidget();
    shownAbout = dynamic_cast<TAboutForm*>(shown) != nullptr;
    if (shown == nullptr) return;
    auto* help = shown->findChild<QWidget*>("HelpRichEdit");
    QTest::keyClick(help != nullptr ? help : shown, Qt::Key_Escape);
  });
  ShowAboutBox(nullptr);
  EXPECT_TRUE(shownAbout);
  // The box is destroyed once it is closed.
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_EQ(dynamic_cast<TAboutForm*>(widget), nullptr);
}

}  // namespace
}  // namespace viewer
