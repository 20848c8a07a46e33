// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/kvresources.h"

#include <QIconEngine>
#include <QPainter>

// Outside any namespace: the macro declares the registration function.
static void registerResources()
{
    // The lambda runs only once per process, because a function-local static is initialised once,
    // so Q_INIT_RESOURCE registers the built-in resources a single time however often a picture is
    // asked for.
    static const bool registered = [] {
        Q_INIT_RESOURCE(kwisvinder);
        return true;
    }();
    (void)registered;
}

namespace kv {

QPixmap splashPicture()
{
    // Registration comes first because a ":/" path finds nothing until the resources are
    // registered.
    registerResources();
    return QPixmap(QStringLiteral(":/kwisvinder/splash.jpg"));
}

QPixmap programIconPixmap()
{
    registerResources();
    return QPixmap(QStringLiteral(":/kwisvinder/kwisvinder.png"));
}

namespace {

// The program's icon, decoded when a window system first asks for it rather
// than before the first window is made (offscreen, never).
class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Every override passes the call on to the QIcon that icon() builds on first use, so the
        // PNG is decoded only when one of them runs.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override { return icon().pixmap(size, mode, state); }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return icon().availableSizes(mode, state); }
    // A clone starts with no decoded icon and decodes its own on first use.
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("kv.ProgramIconEngine"); }
    // Answering false without decoding makes the QIcon count as non-null before any picture has
    // been read.
    bool isNull() override { return false; }

private:
    const QIcon& icon()
    {
        // icon_ stays null until the first paint, pixmap or size query; then the pixmap is decoded
        // once and kept.
        if (icon_.isNull())
            icon_ = QIcon(programIconPixmap());
        return icon_;
    }
    QIcon icon_;
};

} // namespace

QIcon programIcon()
{
    // QIcon takes ownership of the engine and deletes it.
    return QIcon(new ProgramIconEngine);
}

} // namespace kv
