// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/updown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace kv {

// Range and position are set before the edit is bound; the edit's text is not written until the
// first press.
UpDown::UpDown(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent)
    : UpDown(parent)
{
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = position;
    setAssociate(associate);
}

UpDown::UpDown(QWidget* parent)
    : QWidget(parent)
    , up_(new QToolButton(this))
    , down_(new QToolButton(this))
{
    // The widget takes focus by Tab, so its keyPressEvent handles Up and Down; the arrows never
    // take focus, so a click leaves focus where it was.
    setFocusPolicy(Qt::TabFocus);
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow presses it again and again, and each step passes the range check in
        // press.
        arrow->setAutoRepeat(true);
    }
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { press(Button::Up); });
    connect(down_, &QToolButton::clicked, this, [this] { press(Button::Down); });
}

void UpDown::setAssociate(QLineEdit* associate)
{
    // The previous edit loses the filter first, so only one edit at a time drives the arrows.
    if (associate_)
        associate_->removeEventFilter(this);
    associate_ = associate;
    // The arrow keys in the edit work the arrows too.
    if (associate_)
        associate_->installEventFilter(this);
}

void UpDown::press(Button button)
{
    const int next = position_ + (button == Button::Up ? 1 : -1);
    // A step past either end is dropped with no signal: with maximum 10, Up from 10 gives 11 and
    // returns, and the edit and position stay as they were.
    if (next < minimum_ || next > maximum_)
        return;
    position_ = next;
    if (associate_)
        associate_->setText(QString::number(position_));
    emit clicked(button);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            press(key == Qt::Key_Up ? Button::Up : Button::Down);
            // The key is consumed, so the edit does not also handle Up or Down itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        press(Button::Up);
    else if (event->key() == Qt::Key_Down)
        press(Button::Down);
    else
        QWidget::keyPressEvent(event);
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The lower arrow takes the odd pixel: a height of 21 gives the up arrow 10 and the down arrow
    // 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace kv
