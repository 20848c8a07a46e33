// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windowplacement.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace kv {

namespace {

// How long after the first showing a late frame or a late change of size
// (a message box sizes itself as it is shown) still moves the window.
constexpr qint64 SettleMilliseconds = 2000;
// Corrections at most, should the window system keep placing it elsewhere.
constexpr int MaxCorrections = 3;

// rect moved the least that puts it inside available, its top left first
// when it is larger.
QRect keptWithin(QRect rect, const QRect& available)
{
    rect.moveLeft(std::max(available.left(), std::min(rect.left(), available.right() + 1 - rect.width())));
    rect.moveTop(std::max(available.top(), std::min(rect.top(), available.bottom() + 1 - rect.height())));
    return rect;
}

} // namespace

QRect WindowPlacement::besidePlace(const QRect& anchor, QSize outer, const QRect& available, QSize smallest)
{
    smallest = smallest.isValid() ? smallest.boundedTo(outer) : outer;
    // The room on each side, taken when the window can be made that small.
    const auto fitted = [](int side, int room, int least) { return room >= least ? std::min(side, room) : side; };
    const int rightRoom = available.right() - anchor.right();
    const int leftRoom = anchor.left() - available.left();
    const int belowRoom = available.bottom() - anchor.bottom();
    const int aboveRoom = anchor.top() - available.top();
    const QSize right(fitted(outer.width(), rightRoom, smallest.width()), outer.height());
    const QSize left(fitted(outer.width(), leftRoom, smallest.width()), outer.height());
    const QSize below(outer.width(), fitted(outer.height(), belowRoom, smallest.height()));
    const QSize above(outer.width(), fitted(outer.height(), aboveRoom, smallest.height()));
    const QRect candidates[] = {
        QRect(QPoint(anchor.right() + 1, anchor.top()), right),
        QRect(QPoint(anchor.left() - left.width(), anchor.top()), left),
        QRect(QPoint(anchor.left(), anchor.bottom() + 1), below),
        QRect(QPoint(anchor.left(), anchor.top() - above.height()), above),
    };
    QRect best;
    qint64 bestCover = -1;
    for (const QRect& candidate : candidates) {
        const QRect kept = keptWithin(candidate, available);
        const QRect covered = kept.intersected(anchor);
        const qint64 cover = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (bestCover < 0 || cover < bestCover) {
            best = kept;
            bestCover = cover;
        }
    }
    return best;
}

WindowPlacement::WindowPlacement(QWidget* window, Anchor anchor, QSize outer, Where where)
    : QObject(window)
    , window_(window)
    , anchor_(std::move(anchor))
    , outer_(outer)
    , where_(where)
{
    window_->installEventFilter(this);
}

WindowPlacement::Anchor WindowPlacement::screenOf(QWidget* window)
{
    return [window] {
        QScreen* screen = window->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    };
}

WindowPlacement::Anchor WindowPlacement::frameOf(QWidget* window)
{
    return [window] { return window->frameGeometry(); };
}

QMargins WindowPlacement::ownFrame() const
{
    const QWindow* handle = window_->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QMargins WindowPlacement::guessedFrame() const
{
    // Another framed window of the program shows what the window system
    // will most likely draw around this one.
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window_ || !other->isVisible() || !other->windowHandle())
            continue;
        if (other->windowFlags() & Qt::FramelessWindowHint)
            continue;
        const QMargins guess = other->windowHandle()->frameMargins();
        if (!guess.isNull())
            return guess;
    }
    return QMargins();
}

void WindowPlacement::place()
{
    QMargins frame = ownFrame();
    const bool known = !frame.isNull();
    if (!known)
        frame = guessedFrame();
    applied_ = frame;
    if (outer_.isValid())
        window_->resize(outer_.width() - frame.left() - frame.right(), outer_.height() - frame.top() - frame.bottom());
    placedSize_ = window_->size();

    const QRect anchor = anchor_();
    if (!anchor.isValid())
        return;
    intended_ = QRect(QPoint(), placedSize_.grownBy(frame));
    intended_.moveCenter(anchor.center());
    if (QScreen* screen = window_->screen()) {
        const QRect available = screen->availableGeometry();
        if (where_ == Where::Beside) {
            intended_ = besidePlace(anchor, intended_.size(), available, window_->minimumSizeHint().grownBy(frame));
            // Made smaller to fit beside the anchor.
            if (intended_.size() != placedSize_.grownBy(frame)) {
                window_->resize(intended_.size().shrunkBy(frame));
                placedSize_ = window_->size();
            }
        } else {
            intended_ = keptWithin(intended_, available);
        }
    }
    // A window's position is that of its frame, once the window system has
    // drawn one; before that, a move places the client area.
    window_->move(known ? intended_.topLeft() : intended_.topLeft() + QPoint(frame.left(), frame.top()));
}

void WindowPlacement::settle()
{
    if (sinceShown_.elapsed() > SettleMilliseconds) {
        settling_ = false;
        return;
    }
    const QMargins frame = ownFrame();
    const bool resizedItself = !outer_.isValid() && window_->size() != placedSize_;
    if (frame.isNull() && !resizedItself)
        return;
    const bool misplaced = !frame.isNull() && window_->frameGeometry().topLeft() != intended_.topLeft();
    if (frame != applied_ || resizedItself || misplaced) {
        if (++corrections_ > MaxCorrections) {
            settling_ = false;
            return;
        }
        place();
        return;
    }
    settling_ = false;
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    const bool onWindow = watched == window_;
    const bool onHandle = !onWindow && watched == window_->windowHandle();
    if (!onWindow && !onHandle)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        if (onWindow && !placed_ && !event->spontaneous()) {
            placed_ = true;
            if (!window_->testAttribute(Qt::WA_Moved)) {
                settling_ = true;
                sinceShown_.start();
                // The frame shows up in the events of the window system's window.
                if (QWindow* handle = window_->windowHandle())
                    handle->installEventFilter(this);
                place();
            }
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
        if (settling_)
            settle();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kv
