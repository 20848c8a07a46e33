// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/windowplacement.h"

namespace kv {

namespace {

void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::NoButton);
    // The button is added by hand so that it reads "OK"; being both default and escape button,
    // Enter and Escape both press it.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // Centred on the screen, frame included, not on whichever window happens to be active.
    new WindowPlacement(&box, WindowPlacement::screenOf(&box));
    box.exec();
}

} // namespace

MessageBox::Recorder& MessageBox::recorder()
{
    static Recorder instance;
    return instance;
}

void MessageBox::setRecorder(Recorder r)
{
    recorder() = std::move(r);
}

void MessageBox::information(const QString& text)
{
    // While a recorder is set, no window is shown and the call returns at once.
    if (recorder()) {
        recorder()(Kind::Information, text);
        return;
    }
    showBox(QMessageBox::NoIcon, text);
}

void MessageBox::error(const QString& message)
{
    // The full stop is added before the recorder is consulted, so tests see the text the box would
    // show.
    const QString text = errorText(message);
    if (recorder()) {
        recorder()(Kind::Error, text);
        return;
    }
    showBox(QMessageBox::Critical, text);
}

QString MessageBox::errorText(const QString& message)
{
    // For example, "Bestand ontbreekt" ends in 't', which sorts after '.', and gets one; a message
    // ending in "'" or ")" sorts before it and is left as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void reportError(const std::exception& error)
{
    MessageBox::error(QString::fromUtf8(error.what()));
}

} // namespace kv
