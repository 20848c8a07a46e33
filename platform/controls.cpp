// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls.h"

#include <algorithm>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace kv {

QFont windowFont()
{
    // The first of the families that is installed goes to the front: it is
    // the one that would be used anyway, and matching then starts with a hit
    // instead of a failed lookup. Worked out once for all five windows.
    static const QStringList families = [] {
        QStringList list{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                         QStringLiteral("DejaVu Sans")};
        const QStringList installed = QFontDatabase::families();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (installed.contains(list.at(i), Qt::CaseInsensitive)) {
                list.move(i, 0);
                break;
            }
        }
        return list;
    }();
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(11);
    return font;
}

PushButton::PushButton(QWidget* parent)
    : QPushButton(parent)
{ }

PushButton::PushButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{ }

void PushButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // A held key presses once, as Space does.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

AccelLabel::AccelLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QSize AccelLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, QLabel::text());
    return QSize(text.width() + m.left() + m.right() + 2 * margin(), text.height() + m.top() + m.bottom() + 2 * margin());
}

QSize AccelLabel::minimumSizeHint() const
{
    return sizeHint();
}

void AccelLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int flags = int(alignment()) | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this))
        flags |= Qt::TextHideMnemonic;
    style()->drawItemText(&painter, contentsRect().adjusted(margin(), margin(), -margin(), -margin()), flags, palette(),
                          isEnabled(), text(), foregroundRole());
}

namespace {

// The caption as drawn with its accelerator: "&&" is one "&", a single "&" goes.
QString withoutMarks(const QString& caption)
{
    QString shown = caption;
    shown.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    return shown;
}

} // namespace

void AccelLabel::showEvent(QShowEvent* event)
{
    // A label tied to a control is read without its marks; this one is too.
    setAccessibleName(withoutMarks(text()));
    QLabel::showEvent(event);
}

int captionWidth(const QLabel* label)
{
    const QFontMetrics metrics = label->fontMetrics();
    const bool mnemonic = label->buddy() || qobject_cast<const AccelLabel*>(label);
    const QString shown = mnemonic ? withoutMarks(label->text()) : label->text();
    // Some glyphs reach past their advance; the caption is whole only when
    // those pixels are inside the label too.
    return std::max(metrics.size(mnemonic ? Qt::TextShowMnemonic : 0, label->text()).width(),
                    metrics.boundingRect(shown).width());
}

void fitLabelsToText(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QMargins m = label->contentsMargins();
        const int frame = m.left() + m.right() + 2 * label->margin();
        const QSize needed = label->sizeHint();
        const QRect place = label->geometry();
        label->resize(std::max({place.width(), needed.width(), captionWidth(label) + frame}),
                      std::max(place.height(), needed.height()));
    }
}

} // namespace kv
