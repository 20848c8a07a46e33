// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tabcontrol.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace kv {

TabControl::TabControl(QWidget* parent)
    : QWidget(parent)
    , bar_(new QTabBar(this))
{
    bar_->setObjectName(QStringLiteral("tabBar"));
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setFocusPolicy(Qt::StrongFocus);
    // Every change of the bar's index raises changed(), whether it comes from a click or from
    // keyPressEvent; setTabs and setTabIndex block it.
    connect(bar_, &QTabBar::currentChanged, this, &TabControl::changed);
}

TabControl::TabControl(const QStringList& tabs, QWidget* parent)
    : TabControl(parent)
{
    setTabs(tabs);
}

QStringList TabControl::tabs() const
{
    QStringList list;
    for (int i = 0; i < bar_->count(); ++i)
        list << bar_->tabText(i);
    return list;
}

void TabControl::setTabs(const QStringList& tabs)
{
    // Blocked so that emptying and refilling the bar raises no changed(); the owner hears only of
    // tabs the user selects.
    const QSignalBlocker quiet(bar_);
    while (bar_->count() > 0)
        bar_->removeTab(0);
    for (const QString& tab : tabs)
        bar_->addTab(tab);
    // After a refill the first tab is current, or none (-1) when the list is empty.
    bar_->setCurrentIndex(tabs.isEmpty() ? -1 : 0);
}

int TabControl::tabIndex() const
{
    return bar_->currentIndex();
}

void TabControl::setTabIndex(int index)
{
    const QSignalBlocker quiet(bar_);
    bar_->setCurrentIndex(index);
}

void TabControl::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from anywhere inside them,
    // the way a click on the next tab does.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier) && bar_->count() > 1) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        const int count = bar_->count();
        // Back adds count - 1 instead of subtracting 1, so the index never goes negative: with 2
        // tabs at index 0, back gives (0 + 1) % 2 = 1, and forward from 1 gives 0.
        bar_->setCurrentIndex((bar_->currentIndex() + (back ? count - 1 : 1)) % count);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The widget places its bar itself, inset 2 pixels on each side and as tall as the bar asks.
    bar_->setGeometry(2, 0, width() - 4, bar_->sizeHint().height());
}

void TabControl::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts one pixel above the bar's bottom edge, so bar and frame meet with no gap
    // between them.
    frame.rect = rect().adjusted(0, bar_->sizeHint().height() - 1, 0, 0);
    frame.tabBarSize = bar_->sizeHint();
    frame.shape = QTabBar::RoundedNorth;
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

} // namespace kv
