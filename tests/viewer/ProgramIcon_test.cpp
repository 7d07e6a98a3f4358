// The program's icon on its windows: the main window, the settings dialog, the
// status box and the About box all show MAINICON.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "tests/viewer/ProgramFixture.h"
#include "viewer/about/AboutUnit.h"

namespace viewer::test {
namespace {

// An icon drawn at 32 by 32 pixels.
QImage Drawn(const QIcon& icon) {
  return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

using TProgramIconTest = TProgramTest;

TEST_F(TProgramIconTest, EveryWindowShowsMainIcon) {
  // The icon drawn from the program's resource file.
  const QImage want = Drawn(QIcon(QString(DARVENA_MAINICON)));
  ASSERT_FALSE(want.isNull());

  Start();
  TAboutForm about(Form.get());
  const struct {
    const char* name;
    QWidget* window;
  } windows[] = {{"main window", Form.get()},
                 {"settings", Tools.get()},
                 {"status box", Progress.get()},
                 {"about", &about}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(Drawn(w.window->windowIcon()), want);
  }
}

}  // namespace
}  // namespace viewer::test
