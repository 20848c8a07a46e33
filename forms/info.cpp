// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/info.h"

#include <QPushButton>

#include "platform/controls.h"
#include "platform/windowplacement.h"
#include "resources/kvresources.h"
#include "resources/version.h"
#include "ui_info.h"

namespace kv {

TAboutBox::TAboutBox()
    : ui_(std::make_unique<Ui::TAboutBox>())
{
    ui_->setupUi(this);
    // A dialog border: a close box only, and no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(windowFont());
    setFixedSize(size());
    ui_->ProgramIcon->setPixmap(programIconPixmap());
    ui_->Version->setText(versionText());
    fitLabelsToText(this);
    // Centred on the screen the first time; after that it opens where it was left.
    new WindowPlacement(this, WindowPlacement::screenOf(this));
    connect(ui_->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

QString TAboutBox::versionText()
{
    return QStringLiteral("Versie %1.%2").arg(VersionMajor).arg(VersionMinor);
}

} // namespace kv
