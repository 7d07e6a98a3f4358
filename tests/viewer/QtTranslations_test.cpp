// Qt's own texts in the viewer's language: the open-file dialog's buttons read in
// Russian under any locale once the viewer has installed Qt's translations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "viewer/QtTranslations.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "translation_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The texts of the buttons of the open dialog as the viewer opens it, read while it
// is shown; the dialog is then cancelled.
QStringList OpenDialogButtons() {
  QStringList texts;
  QTimer::singleShot(0, [&texts] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    for (QPushButton* button : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
      texts << button->text().remove('&');
    dialog->close();
  });
  QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                               QString::fromUtf8("Текстовые файлы TXT и RTF (*.txt *.rtf)"));
  return texts;
}

TEST(QtTranslations, OpenDialogSpeaksRussianWhateverTheLocale) {
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  App();
  EXPECT_TRUE(OpenDialogButtons().contains("Open")) << "without the translation Qt speaks English";

  const auto translator = viewer::InstallQtTranslations();
  ASSERT_NE(translator, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
  const QStringList texts = OpenDialogButtons();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Открыть"))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("Отмена"))) << texts.join('|').toStdString();
  QCoreApplication::removeTranslator(translator.get());
}

}  // namespace
