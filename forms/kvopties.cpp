// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/kvopties.h"

#include <algorithm>
#include <string>

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcutEvent>
#include <QWindow>

#include "db/configuration.h"
#include "db/worddatabase.h"
#include "platform/controls.h"
#include "platform/messagebox.h"
#include "platform/numbers.h"
#include "platform/windowplacement.h"
#include "ui_kvopties.h"

namespace kv {

namespace {

// The window's size, frame and title bar included.
constexpr int OuterWidth = 280;
constexpr int OuterHeight = 234;

// The combo's edit part. When it loses the focus, Qt's combo selects the
// item whose text was typed and reports that as the user's pick; here only
// the user picks, so the dialog asks leaving() before taking a pick.
class NameEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool leaving() const { return leaving_; }

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        leaving_ = true;
        QLineEdit::focusOutEvent(event);
        leaving_ = false;
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter would select the item matching the text: typing never picks.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->ignore();
        else
            QLineEdit::keyPressEvent(event);
    }

private:
    bool leaving_ = false;
};

// The password edit's style: the base style with "*" as the echo character.
class PasswordStyle : public QProxyStyle {
public:
    // owner: outlives the edit that uses the style.
    explicit PasswordStyle(QObject* owner) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

std::string text(const QLineEdit* e)
{
    return e->text().toStdString();
}

} // namespace

ToptiesForm::ToptiesForm(WordDatabase& database, QWidget& mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui_(std::make_unique<Ui::ToptiesForm>())
    , database_(database)
    , HoofdVenster(mainWindow)
{
    ui_->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(windowFont());
    fitLabelsToText(this);
    // Centred on the main window the first time, at its outer size.
    new WindowPlacement(this, WindowPlacement::frameOf(&HoofdVenster), QSize(OuterWidth, OuterHeight));

    auto* nameEdit = new NameEdit(ui_->configComboBox);
    ui_->configComboBox->setLineEdit(nameEdit);
    // A typed name is only ever a new name: never completed, never added by Enter.
    ui_->configComboBox->setCompleter(nullptr);
    ui_->configComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Every character of the password is drawn as "*".
    ui_->passwordEditBox->setStyle(new PasswordStyle(this));

    ui_->configComboBox->installEventFilter(this);
    ui_->hostLabel->installEventFilter(this);
    ui_->okButton->installEventFilter(this);

    // activated comes only from the user's pick; textEdited only from typing.
    connect(ui_->configComboBox, &QComboBox::activated, this, [this, nameEdit](int p) {
        if (!nameEdit->leaving())
            guarded([this, p] { configComboBoxSelect(p); });
    });
    connectGuarded(nameEdit, &QLineEdit::textEdited, this, [this] { configComboBoxChange(); });
    connectGuarded(ui_->okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
    connectGuarded(ui_->annulerenButton, &QPushButton::clicked, this, [this] { annulerenButtonClick(); });
}

ToptiesForm::~ToptiesForm() = default;

bool ToptiesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->configComboBox) {
        if (event->type() == QEvent::FocusOut) {
            // The combo's own list opening, or another window becoming
            // active, is not the user leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                guarded([this] { configComboBoxExit(); });
        }
    } else if ((watched == ui_->hostLabel || watched == ui_->okButton) && event->type() == QEvent::Shortcut) {
        // "H&ost" and "&OK" share their letter; Alt+O always means OK
        // rather than taking turns between the two.
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            ui_->okButton->animateClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ToptiesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Not a child of the main window (see the class), but kept above it.
    if (QWindow* handle = windowHandle())
        handle->setTransientParent(HoofdVenster.windowHandle());
    guarded([this] { FormShow(); });
}

void ToptiesForm::reject()
{
    // Escape, and closing through the window system (QDialog::closeEvent
    // rejects), leave the dialog as Annuleren does.
    HoofdVenster.setEnabled(true);
    QDialog::reject();
}

void ToptiesForm::FormShow()
{
    ui_->configComboBox->clear();
    ui_->configComboBox->clearEditText();
    for (int n = 1; n <= ConfigurationCount; ++n)
        ui_->configComboBox->addItem(QString::fromStdString(readConfigurationName(n)));
    // The first item added to an empty combo gets selected; the stored
    // choice below decides instead.
    ui_->configComboBox->setCurrentIndex(-1);

    const std::string c = readActiveConfiguration();
    const int active = strictToInt(c);
    ui_->configComboBox->setCurrentIndex(active >= 1 && active <= ui_->configComboBox->count() ? active - 1 : -1);
    selectedIndex = ui_->configComboBox->currentIndex();

    std::string host, user, password;
    ReadConfiguration(c, host, user, password);
    ui_->hostEditBox->setText(QString::fromStdString(host));
    ui_->userEditBox->setText(QString::fromStdString(user));
    ui_->passwordEditBox->setText(QString::fromStdString(password));
}

void ToptiesForm::configComboBoxSelect(int p)
{
    selectedIndex = p;
    std::string host, user, password;
    ReadConfiguration(std::to_string(p + 1), host, user, password);
    ui_->hostEditBox->setText(QString::fromStdString(host));
    ui_->userEditBox->setText(QString::fromStdString(user));
    ui_->passwordEditBox->setText(QString::fromStdString(password));
}

void ToptiesForm::configComboBoxChange()
{
    nameEdited = true;
}

void ToptiesForm::configComboBoxExit()
{
    if (!nameEdited)
        return;
    // Removing the current item makes the combo show another one's text.
    const QString name = ui_->configComboBox->currentText();
    if (selectedIndex >= 0 && selectedIndex < ui_->configComboBox->count())
        ui_->configComboBox->removeItem(selectedIndex);
    // insertItem puts a negative position first; we want those last.
    const int count = ui_->configComboBox->count();
    const int at = selectedIndex >= 0 ? std::min(selectedIndex, count) : count;
    ui_->configComboBox->insertItem(at, name);
    ui_->configComboBox->setCurrentIndex(at == selectedIndex ? at : -1);
    ui_->configComboBox->setEditText(name);
}

void ToptiesForm::okButtonClick()
{
    const std::string n = std::to_string(selectedIndex + 1);
    database_.setLogin({text(ui_->hostEditBox), text(ui_->userEditBox), text(ui_->passwordEditBox)}, n);

    writeActiveConfiguration(n, ui_->configComboBox->itemText(selectedIndex).toStdString());
    writeConfiguration(n, text(ui_->hostEditBox), text(ui_->userEditBox), text(ui_->passwordEditBox));

    HoofdVenster.setEnabled(true);
    hide();
}

void ToptiesForm::annulerenButtonClick()
{
    HoofdVenster.setEnabled(true);
    hide();
}

} // namespace kv
