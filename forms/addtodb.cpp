// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/addtodb.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

#include "db/statements.h"
#include "db/worddatabase.h"
#include "platform/controls.h"
#include "platform/messagebox.h"
#include "platform/waitcursor.h"
#include "platform/windowplacement.h"
#include "ui_addtodb.h"

namespace kv {

Tadd2db::Tadd2db(WordDatabase& database, QWidget& mainWindow, std::function<bool()> openDatabase)
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui::Tadd2db>())
    , database_(database)
    , HoofdVenster(mainWindow)
    , openDatabase_(std::move(openDatabase))
{
    ui_->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setFont(windowFont());
    fitLabelsToText(this);
    // Centred on the main window the first time, at its outer size.
    new WindowPlacement(this, WindowPlacement::frameOf(&HoofdVenster), QSize(OuterWidth, OuterHeight));

    connectGuarded(ui_->addWoordEb, &QLineEdit::textChanged, this, [this] { addWoordEbChange(); });
    connectGuarded(ui_->VoegToeBt, &QPushButton::clicked, this, [this] { VoegToeBtClick(); });
    connectGuarded(ui_->AfsluitenBt, &QPushButton::clicked, this, [this] { AfsluitenBtClick(); });
}

Tadd2db::~Tadd2db() = default;

void Tadd2db::showEvent(QShowEvent* event)
{
    // Kept above the main window without being its child.
    if (QWindow* window = windowHandle())
        window->setTransientParent(HoofdVenster.windowHandle());
    QDialog::showEvent(event);
}

void Tadd2db::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    event->accept();
}

void Tadd2db::reject()
{
    close();
}

void Tadd2db::addWoordEbChange()
{
    ui_->addLengteEb->setText(QString::number(characterCount(ui_->addWoordEb->text().toStdString())));
}

void Tadd2db::VoegToeBtClick()
{
    // Without a connection nothing is sent and the word stays, to be tried again.
    if (!database_.isConnected() && !openDatabase_())
        return;
    Outcome outcome;
    {
        const WaitCursor waiting;
        outcome = database_.addWord(ui_->addWoordEb->text().toStdString(), ui_->addLengteEb->text().toStdString());
    }
    if (!outcome.ok()) {
        // The word stays in its box either way; after an uncertain outcome
        // the user must look before pressing again, or it may be stored twice.
        const QString text = outcome.uncertain ? QStringLiteral("Het is niet bekend of het woord is toegevoegd!\n%1\n"
                                                                "Zoek het woord op voor u het nog eens toevoegt.")
                                               : QStringLiteral("Het woord is niet toegevoegd!\n%1");
        MessageBox::information(text.arg(QString::fromStdString(outcome.errorText)));
        ui_->addWoordEb->setFocus(Qt::OtherFocusReason);
        return;
    }

    ui_->addWoordEb->setText(QString());
    ui_->addLengteEb->setText(QString());
    ui_->addWoordEb->setFocus(Qt::OtherFocusReason);
}

void Tadd2db::AfsluitenBtClick()
{
    HoofdVenster.setEnabled(true);
    hide();
}

void Tadd2db::FormClose()
{
    HoofdVenster.setEnabled(true);
    hide();
}

} // namespace kv
