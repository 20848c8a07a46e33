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
    , database_(database)
    , HoofdVenster(mainWindow)
{
    setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(windowFont());
    fitLabelsToText(this);
    // Centred on the main window the first time, at its outer size.
    new WindowPlacement(this, WindowPlacement::frameOf(&HoofdVenster), QSize(OuterWidth, OuterHeight));

    auto* nameEdit = new NameEdit(configComboBox);
    configComboBox->setLineEdit(nameEdit);
    // A typed name is only ever a new name: never completed, never added by Enter.
    configComboBox->setCompleter(nullptr);
    configComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Every character of the password is drawn as "*".
    passwordEditBox->setStyle(new PasswordStyle(this));

    configComboBox->installEventFilter(this);
    hostLabel->installEventFilter(this);
    okButton->installEventFilter(this);

    // activated comes only from the user's pick; textEdited only from typing.
    connect(configComboBox, &QComboBox::activated, this, [this, nameEdit](int p) {
        if (!nameEdit->leaving())
            guarded([this, p] { configComboBoxSelect(p); });
    });
    connectGuarded(nameEdit, &QLineEdit::textEdited, this, [this] { configComboBoxChange(); });
    connectGuarded(okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
    connectGuarded(annulerenButton, &QPushButton::clicked, this, [this] { annulerenButtonClick(); });
}

bool ToptiesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == configComboBox) {
        if (event->type() == QEvent::FocusOut) {
            // The combo's own list opening, or another window becoming
            // active, is not the user leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                guarded([this] { configComboBoxExit(); });
        }
    } else if ((watched == hostLabel || watched == okButton) && event->type() == QEvent::Shortcut) {
        // "H&ost" and "&OK" share their letter; Alt+O always means OK
        // rather than taking turns between the two.
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            okButton->animateClick();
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
    configComboBox->clear();
    configComboBox->clearEditText();
    for (int n = 1; n <= ConfigurationCount; ++n)
        configComboBox->addItem(QString::fromStdString(readConfigurationName(n)));
    // The first item added to an empty combo gets selected; the stored
    // choice below decides instead.
    configComboBox->setCurrentIndex(-1);

    const std::string c = readActiveConfiguration();
    const int active = strictToInt(c);
    configComboBox->setCurrentIndex(active >= 1 && active <= configComboBox->count() ? active - 1 : -1);
    selectedIndex = configComboBox->currentIndex();

    std::string host, user, password;
    ReadConfiguration(c, host, user, password);
    hostEditBox->setText(QString::fromStdString(host));
    userEditBox->setText(QString::fromStdString(user));
    passwordEditBox->setText(QString::fromStdString(password));
}

void ToptiesForm::configComboBoxSelect(int p)
{
    selectedIndex = p;
    std::string host, user, password;
    ReadConfiguration(std::to_string(p + 1), host, user, password);
    hostEditBox->setText(QString::fromStdString(host));
    userEditBox->setText(QString::fromStdString(user));
    passwordEditBox->setText(QString::fromStdString(password));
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
    const QString name = configComboBox->currentText();
    if (selectedIndex >= 0 && selectedIndex < configComboBox->count())
        configComboBox->removeItem(selectedIndex);
    // insertItem puts a negative position first; we want those last.
    const int count = configComboBox->count();
    const int at = selectedIndex >= 0 ? std::min(selectedIndex, count) : count;
    configComboBox->insertItem(at, name);
    configComboBox->setCurrentIndex(at == selectedIndex ? at : -1);
    configComboBox->setEditText(name);
}

void ToptiesForm::okButtonClick()
{
    const std::string n = std::to_string(selectedIndex + 1);
    database_.setSettings(text(hostEditBox), text(userEditBox), text(passwordEditBox), n);

    writeActiveConfiguration(n, configComboBox->itemText(selectedIndex).toStdString());
    writeConfiguration(n, text(hostEditBox), text(userEditBox), text(passwordEditBox));

    HoofdVenster.setEnabled(true);
    hide();
}

void ToptiesForm::annulerenButtonClick()
{
    HoofdVenster.setEnabled(true);
    hide();
}

} // namespace kv
