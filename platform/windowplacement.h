// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace kv {

// Places a window the first time it is shown: its outer rectangle, the
// frame the window system draws included, is centred on an anchor (or put
// beside it) and kept on the screen, and, when an outer size is given, has that size.
//
// The frame is known only once the window system has taken the window in,
// after it has been placed; until then the frame of a window already on the
// screen stands in for it, and when the real one turns out different the
// size and place are worked out again. Later showings keep the place and
// size the window was left at. A window moved by code before its first
// showing keeps that place.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    using Anchor = std::function<QRect()>;

    // Centred on the anchor, or beside it (a window to work in alongside
    // another, which must stay in view).
    enum class Where { Centred, Beside };

    // Becomes a child of window and watches it. outer: the outer size, or an
    // invalid size to keep the window's own size.
    WindowPlacement(QWidget* window, Anchor anchor, QSize outer = QSize(), Where where = Where::Centred);

    // The outer rectangle of size outer beside anchor within available: to
    // its right, else left, below or above, where it fits whole; where it
    // fits nowhere, narrowed (or lowered) to the room beside the anchor as
    // far as smallest allows, kept on the screen where it covers least.
    static QRect besidePlace(const QRect& anchor, QSize outer, const QRect& available, QSize smallest = QSize());

    // The available area of the screen the window is on.
    static Anchor screenOf(QWidget* window);
    // The outer rectangle of another window.
    static Anchor frameOf(QWidget* window);

    // Places the window now, with the frame as far as it is known.
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins ownFrame() const;
    QMargins guessedFrame() const;
    void settle();

    QWidget* window_;
    Anchor anchor_;
    QSize outer_;
    Where where_;
    bool placed_ = false;
    bool settling_ = false;
    int corrections_ = 0;
    QMargins applied_;
    QRect intended_;
    QSize placedSize_;
    QElapsedTimer sinceShown_;
};

} // namespace kv
