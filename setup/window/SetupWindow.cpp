#include "setup/window/SetupWindow.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <thread>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Thread.h"

namespace setup {
namespace {

constexpr int WindowWidth = 408;
constexpr int WindowHeight = 76;

// The one setup window of the process. Qt keeps widgets in the application's
// thread, which runs the event loop: that is the window's own thread. The widgets,
// their place and the pending texts once the window thread has started are touched
// only there; the working thread reaches them through InWindowThread.
int Left = 0;
int Top = 0;
// Set in the window's thread once the window has been created; read by the
// working thread to skip calls that have nothing to act on yet.
std::atomic<bool> WindowExists{false};
// Written by the first ShowStatus before the window thread starts, then only in the
// window's thread.
std::string PendingCaption;
std::string PendingStatusText;
QPointer<QWidget> MainWindow;
QPointer<QLabel> StatusLine;
QPointer<QProgressBar> ProgressBar;
// Whether the first ShowStatus has started the window thread; working thread only.
bool SetupFormStarted = false;

QString ToQt(const std::string& ansi) {
  return QString::fromStdString(platform::AnsiToUtf8(ansi));
}

// The application that owns the windows; null when the program runs without a
// display, and then the window operations do nothing.
QCoreApplication* WindowApplication() {
  return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Runs `act` in the window's thread and returns when it has run there, like a
// message sent to a window of another thread.
template <class TAct>
void InWindowThread(TAct act) {
  QCoreApplication* const app = WindowApplication();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread())
    act();
  else
    QMetaObject::invokeMethod(app, std::move(act), Qt::BlockingQueuedConnection);
}

// Half the room the screen leaves beside the window; a screen smaller than the
// window puts it at the screen's edge rather than far outside.
int CentredOrigin(int screenExtent, int windowExtent) {
  return std::max(screenExtent - windowExtent, 0) / 2;
}

// The outer frame and the title bar, drawn by the window itself: window managers
// keep a close box on any title bar they draw (openbox does, whatever the window
// asks for), and this window must offer none.
constexpr int FrameWidth = 3;
constexpr int CaptionHeight = 19;

// The window class "PlainWindow": 408 x 76 pixels with its frame and title bar, as
// on Windows, and no close box, system menu or sizing. Dragging the title bar moves
// it. Its client area holds the controls.
class TPlainWindow : public QWidget {
 public:
  TPlainWindow()
      : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint |
                             Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(WindowWidth, WindowHeight);
    Client = new QWidget(this);
    Client->setGeometry(FrameWidth, FrameWidth + CaptionHeight, WindowWidth - 2 * FrameWidth,
                        WindowHeight - 2 * FrameWidth - CaptionHeight);
  }

  QWidget* Client = nullptr;

  // Shows or hides the window at its place, topmost.
  void Place(bool visible) {
    move(Left, Top);
    setVisible(visible);
  }

 protected:
  // The window offers no way to close it; a request from the window manager is
  // refused.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& colours = QApplication::palette();
    qDrawWinPanel(&painter, rect(), colours, false);
    painter.fillRect(QRect(FrameWidth, FrameWidth, width() - 2 * FrameWidth, FrameWidth),
                     colours.color(QPalette::Button));
    const QRect caption(FrameWidth, FrameWidth, width() - 2 * FrameWidth, CaptionHeight - 1);
    painter.fillRect(caption, QColor(0, 0, 128));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    painter.drawText(
        caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, caption.width() - 8));
  }

  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) update();
    QWidget::changeEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && event->position().y() < FrameWidth + CaptionHeight &&
        windowHandle() != nullptr)
      windowHandle()->startSystemMove();
  }
};

// Creates the window with the pending texts and shows it; in the window's thread.
void CreateSetupWindow() {
  if (MainWindow != nullptr) return;
  const QScreen* const screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen != nullptr ? screen->geometry().size() : QSize();
  Left = CentredOrigin(screenSize.width(), WindowWidth);
  Top = CentredOrigin(screenSize.height(), WindowHeight);

  auto* const window = new TPlainWindow;
  window->setWindowTitle(ToQt(PendingCaption));
  QPalette grey = window->Client->palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  window->Client->setPalette(grey);
  window->Client->setAutoFillBackground(true);

  // The status line paints its own face, in the application's usual colour.
  auto* const status = new QLabel(ToQt(PendingStatusText), window->Client);
  status->setTextFormat(Qt::PlainText);
  status->setGeometry(2, 2, 399, 20);
  status->setPalette(QApplication::palette());
  status->setAutoFillBackground(true);

  // The progress bar without text, in a thick raised frame.
  auto* const edge = new QFrame(window->Client);
  edge->setGeometry(2, 24, 400, 20);
  edge->setFrameStyle(QFrame::Panel | QFrame::Raised);
  edge->setLineWidth(2);
  edge->setPalette(QApplication::palette());
  auto* const bar = new QProgressBar(edge);
  bar->setGeometry(edge->contentsRect());
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);

  MainWindow = window;
  StatusLine = status;
  ProgressBar = bar;
  WindowExists = true;
  window->Place(true);
}

// The body of the window thread: has the window created and shown in the
// application's thread, which keeps it alive from then on.
void RunWindow() {
  if (QCoreApplication* const app = WindowApplication())
    QMetaObject::invokeMethod(app, &CreateSetupWindow, Qt::QueuedConnection);
}

class TSetupForm : public platform::TThread {
 public:
  explicit TSetupForm(std::promise<void> asked) : asked_(std::move(asked)) {}

 protected:
  void Execute() override {
    FreeOnTerminate = true;
    RunWindow();
    asked_.set_value();
  }

 private:
  // Kept once the window has been asked for, so that the application cannot end
  // while this thread still speaks to it.
  std::promise<void> asked_;
};

void ApplyTexts(const std::string& Caption, const std::string& StatusText) {
  MainWindow->setWindowTitle(ToQt(Caption));
  StatusLine->setText(ToQt(StatusText));
}

}  // namespace

void ShowStatus(const std::string& Caption, const std::string& StatusText) {
  if (WindowApplication() == nullptr) return;
  if (!SetupFormStarted) {
    PendingCaption = Caption;
    PendingStatusText = StatusText;
    SetupFormStarted = true;
    std::promise<void> asked;
    std::future<void> windowAsked = asked.get_future();
    auto* const form = new TSetupForm(std::move(asked));
    try {
      form->Start();
    } catch (const std::exception&) {
      // Swallowed on purpose: without a window thread there is no window, as when
      // its class cannot be registered, and the installation goes on without it.
      delete form;
      return;
    }
    // Only a moment: until the window thread has asked for the window.
    windowAsked.wait();
    return;
  }
  // A second call before the window exists changes the texts it will be made with.
  InWindowThread([&Caption, &StatusText] {
    if (MainWindow == nullptr) {
      PendingCaption = Caption;
      PendingStatusText = StatusText;
      return;
    }
    ApplyTexts(Caption, StatusText);
    static_cast<TPlainWindow*>(MainWindow.data())->Place(true);
  });
}

void SetStatusText(const std::string& Text) {
  if (!WindowExists) return;
  InWindowThread([&Text] {
    if (StatusLine != nullptr) StatusLine->setText(ToQt(Text));
  });
}

void SetProgressRange(int Limit) {
  using namespace std::chrono_literals;
  // The bar appears once the window thread has created the window; should it never
  // appear, the installation goes on without it.
  const auto giveUp = std::chrono::steady_clock::now() + 5s;
  for (;;) {
    bool holdsLimit = false;
    InWindowThread([Limit, &holdsLimit] {
      if (ProgressBar == nullptr) return;
      ProgressBar->setRange(0, Limit);
      holdsLimit = ProgressBar->maximum() == std::max(Limit, 0);
    });
    if (holdsLimit || WindowApplication() == nullptr) return;
    if (std::chrono::steady_clock::now() >= giveUp) return;
    if (QThread::currentThread() == WindowApplication()->thread())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    else
      std::this_thread::sleep_for(10ms);
  }
}

void SetProgressPos(int Position) {
  if (!WindowExists) return;
  InWindowThread([Position] {
    // As the common control does, a position outside the range is taken to its end.
    if (ProgressBar != nullptr)
      ProgressBar->setValue(std::clamp(Position, ProgressBar->minimum(), ProgressBar->maximum()));
  });
}

void HideWindow() {
  if (!WindowExists) return;
  InWindowThread([] {
    if (MainWindow != nullptr) static_cast<TPlainWindow*>(MainWindow.data())->Place(false);
  });
}

}  // namespace setup
