#include "viewer/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace viewer {

std::unique_ptr<QTranslator> InstallQtTranslations() {
  auto translator = std::make_unique<QTranslator>();
  // qtbase_ru holds the texts of Qt's widgets and dialogs.
  if (!translator->load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return nullptr;
  }
  QCoreApplication::installTranslator(translator.get());
  return translator;
}

}  // namespace viewer
