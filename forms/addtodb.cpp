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

namespace kv {

Tadd2db::Tadd2db(WordDatabase& database, QWidget& mainWindow)
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , database_(database)
    , HoofdVenster(mainWindow)
{
    setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setFont(windowFont());
    fitLabelsToText(this);
    // Centred on the main window the first time, at its outer size.
    new WindowPlacement(this, WindowPlacement::frameOf(&HoofdVenster), QSize(OuterWidth, OuterHeight));

    connectGuarded(addWoordEb, &QLineEdit::textChanged, this, [this] { addWoordEbChange(); });
    connectGuarded(VoegToeBt, &QPushButton::clicked, this, [this] { VoegToeBtClick(); });
    connectGuarded(AfsluitenBt, &QPushButton::clicked, this, [this] { AfsluitenBtClick(); });
}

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
    addLengteEb->setText(QString::number(characterCount(addWoordEb->text().toStdString())));
}

void Tadd2db::VoegToeBtClick()
{
    // Without a connection nothing is sent and the word stays, to be tried again.
    if (!database_.isConnected()) {
        WordDatabase::OpenResult opened;
        {
            const WaitCursor waiting;
            opened = database_.OpenDatabase();
        }
        if (opened != WordDatabase::OpenResult::Connected) {
            MessageBox::information(QString::fromStdString(database_.openFailureMessage(opened)));
            return;
        }
    }
    StatementOutcome outcome;
    {
        const WaitCursor waiting;
        outcome = database_.addWord(addWoordEb->text().toStdString(), addLengteEb->text().toStdString());
    }
    if (!outcome.ok) {
        // The word stays in its box either way; after an uncertain outcome
        // the user must look before pressing again, or it may be stored twice.
        const QString text = outcome.uncertain ? QStringLiteral("Het is niet bekend of het woord is toegevoegd!\n%1\n"
                                                                "Zoek het woord op voor u het nog eens toevoegt.")
                                               : QStringLiteral("Het woord is niet toegevoegd!\n%1");
        MessageBox::information(text.arg(QString::fromStdString(outcome.errorText)));
        addWoordEb->setFocus(Qt::OtherFocusReason);
        return;
    }

    addWoordEb->setText(QString());
    addLengteEb->setText(QString());
    addWoordEb->setFocus(Qt::OtherFocusReason);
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
