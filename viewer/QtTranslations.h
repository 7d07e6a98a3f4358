// Qt's own texts (standard buttons, the file dialog) in Russian, the viewer's only
// language, whatever the host's locale.
#pragma once

#include <QTranslator>
#include <memory>

namespace viewer {

// Installs Qt's Russian translation into the application and returns it; the
// caller keeps it for the application's life. Null when Qt's translations are not
// installed: Qt's texts then stay in English.
[[nodiscard]] std::unique_ptr<QTranslator> InstallQtTranslations();

}  // namespace viewer
