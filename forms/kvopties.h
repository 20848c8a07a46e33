// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class ToptiesForm;
}

namespace kv {

class WordDatabase;

// The options dialog: five named server configurations, one of them active.
// It is a window of its own, not a child of the main window: the main window
// is disabled while the dialog is open, and that would disable the dialog too.
// Its controls come from its layout (kvopties.ui).
class ToptiesForm : public QDialog {
    Q_OBJECT
public:
    // database: whose settings OK replaces; mainWindow: disabled while the
    // dialog is open, and the window it opens over and takes its font from.
    ToptiesForm(WordDatabase& database, QWidget& mainWindow);
    ~ToptiesForm() override;

    // The configuration the dialog works on (0-based, -1 for none) and
    // whether the user has typed in the name; both are kept between showings.
    int selectedIndex = 0;
    bool nameEdited = false;

    // The handlers. Each may raise an error; the wiring shows it in the error box.
    void FormShow();
    void configComboBoxSelect(int p);
    void configComboBoxChange();
    void configComboBoxExit();
    void okButtonClick();
    void annulerenButtonClick();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::ToptiesForm> ui_;
    WordDatabase& database_;
    QWidget& HoofdVenster;
};

} // namespace kv
