// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts (an edit box's context menu, standard buttons) in Dutch,
// while the process runs in the C locale (CTest sets LC_ALL=C).
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "platform/translations.h"

class TestTranslations : public QObject {
    Q_OBJECT

    // The menu's entries without their "&" and shortcut, separators left out.
    static QStringList contextMenuTexts()
    {
        QLineEdit edit;
        edit.setText(QStringLiteral("woord"));
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            texts << text.remove(QLatin1Char('&'));
        }
        return texts;
    }

    static QString cancelButtonText()
    {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        return buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
    }

private slots:
    void qtTextsAreDutchWhateverTheLocale()
    {
        const QString file = kv::qtDutchTranslationsFile();
        QVERIFY2(QFile::exists(file), qPrintable(file + QStringLiteral(" is missing (Debian: qt6-translations-l10n)")));

        // Without them the locale decides, and C means English.
        QVERIFY(contextMenuTexts().contains(QStringLiteral("Undo")));
        QCOMPARE(cancelButtonText(), QStringLiteral("Cancel"));

        QVERIFY(kv::installQtDutchTexts(*QCoreApplication::instance()));
        const QStringList texts = contextMenuTexts();
        for (const char* dutch : {"Ongedaan maken", "Opnieuw", "Knippen", "Kopiëren", "Plakken", "Alles selecteren"})
            QVERIFY2(texts.contains(QString::fromUtf8(dutch)), qPrintable(texts.join(QStringLiteral(" | "))));
        QVERIFY2(!texts.contains(QStringLiteral("Undo")), qPrintable(texts.join(QStringLiteral(" | "))));
        QCOMPARE(cancelButtonText(), QStringLiteral("Annuleren"));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
