// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kv {

// A pair of arrows bound to an edit: each press moves the position by one
// within [minimum, maximum], without wrapping, and writes it into the edit.
// Typing into the edit does not move the position.
class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int position READ position WRITE setPosition)
public:
    enum class Button { Up, Down };

    explicit UpDown(QWidget* parent = nullptr);
    UpDown(QLineEdit* associate, int minimum, int maximum, int position, QWidget* parent = nullptr);

    // The edit the arrows write into; its Up and Down keys work the arrows.
    void setAssociate(QLineEdit* associate);
    int minimum() const { return minimum_; }
    void setMinimum(int minimum) { minimum_ = minimum; }
    int maximum() const { return maximum_; }
    void setMaximum(int maximum) { maximum_ = maximum; }
    int position() const { return position_; }
    // Moves the position without writing the edit.
    void setPosition(int position) { position_ = position; }
    void press(Button button);

signals:
    // An arrow moved the position (after the edit was written).
    void clicked(kv::UpDown::Button button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* associate_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

} // namespace kv
