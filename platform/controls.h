// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace kv {

// A push button that the Enter key presses as well as Space once it has the
// focus, as the classic toolkit's buttons are. Enter elsewhere in the window
// still presses nothing unless a button is made the default one.
class PushButton : public QPushButton {
    Q_OBJECT
public:
    explicit PushButton(QWidget* parent = nullptr);
    explicit PushButton(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A label whose caption marks an accelerator although no control is tied to
// it: the letter is drawn underlined and the "&" is neither drawn nor read
// out by a screen reader, and the key itself does nothing.
class AccelLabel : public QLabel {
    Q_OBJECT
public:
    explicit AccelLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The font of every window but the splash: the classic 8-point sans serif,
// by pixel height, with the families installed here to stand in for it.
QFont windowFont();

// The width a label's caption needs in its font, accelerator marks left out.
int captionWidth(const QLabel* label);

// Labels size themselves to their captions: each text label under window
// keeps its left and top but grows to the width (and height) its text
// needs in the font it has now. Word-wrapped labels and pictures keep their size.
void fitLabelsToText(QWidget* window);

} // namespace kv
