// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;
class QString;

namespace kv {

// The file with Qt's own texts (context menus, standard buttons, file
// dialogs) in Dutch, from Qt's translations directory.
QString qtDutchTranslationsFile();

// Installs Qt's Dutch texts on the application, whatever the user's locale:
// the program speaks Dutch only. Returns false, and leaves Qt's English texts,
// when the translations are not installed (Debian: qt6-translations-l10n).
bool installQtDutchTexts(QCoreApplication& application);

} // namespace kv
