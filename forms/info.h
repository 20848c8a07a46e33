// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TAboutBox;
}

namespace kv {

// The about box: the program's icon, name, version and copyright; opened
// modally from the Help menu, the same each time.
// Its controls come from its layout (info.ui).
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox();
    ~TAboutBox() override;

    // "Versie major.minor", from the project version.
    static QString versionText();

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
};

} // namespace kv
