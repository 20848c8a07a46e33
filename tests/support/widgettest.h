// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers shared by the tests that drive real windows.

#include <QAbstractItemModel>
#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "platform/messagebox.h"

namespace kvtest {

// The child with this object name; a missing one ends the test program, as
// every later step would only fail less clearly.
template <typename T = QWidget> T* child(QObject& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// The texts of one column of a list's model, top to bottom.
inline QStringList column(QAbstractItemModel* model, int c)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, c).data().toString();
    return out;
}

// Makes the window the active one and waits until it is, so focus and
// accelerators behave as for a person.
inline bool activate(QWidget* window)
{
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Types text key by key. QTest::keyClicks takes ASCII only, so other letters
// go as key events carrying their text.
inline void type(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(target, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A message or error box the program asked for.
struct ShownMessage {
    kv::MessageBox::Kind kind;
    QString text;
};

// Answers the program's message and error boxes for as long as it lives,
// keeping what each would have shown, so no modal box waits for a person.
class MessageRecorder {
public:
    MessageRecorder()
    {
        kv::MessageBox::setRecorder([this](kv::MessageBox::Kind kind, const QString& text) { shown.append({kind, text}); });
    }
    ~MessageRecorder() { kv::MessageBox::setRecorder({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList texts() const
    {
        QStringList list;
        for (const ShownMessage& s : shown)
            list << s.text;
        return list;
    }

    QList<ShownMessage> shown;
};

} // namespace kvtest
