// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/foto.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "resources/kvresources.h"
#include "ui_foto.h"

namespace kv {

TStartFoto::TStartFoto()
    : ui_(std::make_unique<Ui::TStartFoto>())
{
    ui_->setupUi(this);
    // No frame, no title bar; shown without taking the focus from the main
    // window, which is usable from the start.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(size());

    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // The picture is decoded when the window is first drawn, after the main
    // window's first frame instead of before it.
    ui_->Image1->installEventFilter(this);

    // A pixel height: the layout file knows only point sizes.
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
    font.setPixelSize(27);
    font.setBold(true);
    ui_->Label1->setFont(font);
    QPalette colours = ui_->Label1->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, QColor(128, 255, 255));
    ui_->Label1->setPalette(colours);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &TStartFoto::Timer1Timer);
    Timer1->start();
}

TStartFoto::~TStartFoto() = default;

bool TStartFoto::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->Image1 && event->type() == QEvent::Paint && ui_->Image1->pixmap().isNull()) {
        ui_->Image1->removeEventFilter(this);
        ui_->Image1->setPixmap(splashPicture());
    }
    return QWidget::eventFilter(watched, event);
}

void TStartFoto::Timer1Timer()
{
    close();
}

} // namespace kv
