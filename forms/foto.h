// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QWidget>

class QTimer;

namespace Ui {
class TStartFoto;
}

namespace kv {

// The splash window: a picture with the program's name, shown for three
// seconds at start, beside a main window that already takes input.
// Its controls come from its layout (foto.ui).
class TStartFoto : public QWidget {
    Q_OBJECT
public:
    TStartFoto();
    ~TStartFoto() override;

    // Each tick of Timer1 closes the window; once closed it stays closed.
    void Timer1Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TStartFoto> ui_;
    QTimer* Timer1;
};

} // namespace kv
