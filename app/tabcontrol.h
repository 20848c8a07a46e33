// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QWidget>

class QTabBar;

namespace kv {

// A tab strip over one shared page area. The pages are whatever the owner
// shows on it; selecting a tab only tells the owner, which swaps them.
class TabControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList tabs READ tabs WRITE setTabs)
public:
    explicit TabControl(QWidget* parent = nullptr);
    explicit TabControl(const QStringList& tabs, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return bar_; }
    QStringList tabs() const;
    void setTabs(const QStringList& tabs);
    int tabIndex() const;
    // Selecting from code does not raise changed().
    void setTabIndex(int index);

signals:
    // The user selected another tab.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* bar_;
};

} // namespace kv
