// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "ui_info.h"

namespace kv {

// The about box: the program's icon, name, version and copyright; opened
// modally from the Help menu, the same each time.
// Its controls come from its layout (info.ui).
class TAboutBox : public QDialog, private Ui::TAboutBox {
    Q_OBJECT
public:
    TAboutBox();

    // "Versie major.minor", from the project version.
    static QString versionText();
};

} // namespace kv
