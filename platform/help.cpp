// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>

#include "platform/messagebox.h"

#ifndef KV_HELP_DATADIR
// HelpSystem starts with this as dataDirectory_, the third place searchDirectories lists.
#define KV_HELP_DATADIR "/usr/local/share/kwisvinder"
#endif
#ifndef KV_HELP_DATADIR_FROM_BIN
// Joined to applicationDirPath and cleaned: a program in /opt/kv/bin gives
// /opt/kv/share/kwisvinder.
#define KV_HELP_DATADIR_FROM_BIN "../share/kwisvinder"
#endif

namespace kv {

// Splits on LF and drops a trailing CR, so CRLF files give the same lines; lines before the first
// "# " heading have no topic and are dropped, so empty input gives no topics.
QList<HelpTopic> parseHelpFile(const QString& contents)
{
    QList<HelpTopic> topics;
    const QStringList lines = contents.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // "## Sub" does not start with "# ", so subheadings stay among the topic's lines.
        if (line.startsWith(QLatin1String("# "))) {
            topics.append({line.mid(2).trimmed(), {}});
        } else if (!topics.isEmpty()) {
            topics.last().lines.append(line);
        }
    }
    return topics;
}

// Walks the lines with an open paragraph and an inList flag; each line closes whichever block it
// cannot continue, and all text is HTML-escaped.
QString helpTopicHtml(const HelpTopic& topic)
{
    QString html = QStringLiteral("<h2>%1</h2>").arg(topic.title.toHtmlEscaped());
    QString paragraph;
    bool inList = false;
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            html += QStringLiteral("<p>%1</p>").arg(paragraph.toHtmlEscaped());
        paragraph.clear();
    };
    const auto endList = [&] {
        if (inList)
            html += QStringLiteral("</ul>");
        inList = false;
    };
    for (const QString& raw : topic.lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            endParagraph();
            endList();
        } else if (raw.startsWith(QLatin1String("## "))) {
            endParagraph();
            endList();
            html += QStringLiteral("<h3>%1</h3>").arg(raw.mid(3).trimmed().toHtmlEscaped());
        } else if (raw.startsWith(QLatin1String("- "))) {
            endParagraph();
            if (!inList)
                html += QStringLiteral("<ul>");
            inList = true;
            html += QStringLiteral("<li>%1</li>").arg(line.mid(2).toHtmlEscaped());
        } else if (inList && (raw.startsWith(QLatin1Char(' ')) || raw.startsWith(QLatin1Char('\t')))) {
            // An indented line goes on with the list item above it.
            html.chop(int(sizeof("</li>") - 1));
            html += QLatin1Char(' ') + line.toHtmlEscaped() + QStringLiteral("</li>");
        } else {
            endList();
            if (!paragraph.isEmpty())
                paragraph += QLatin1Char(' ');
            // Lines are joined with single spaces and escaped once when endParagraph emits them.
            paragraph += line;
        }
    }
    // Flushes the last paragraph and list, which no blank line closed.
    endParagraph();
    endList();
    return html;
}

HelpWindow::HelpWindow()
{
    setObjectName(QStringLiteral("HelpVenster"));
    setWindowTitle(QStringLiteral("Help-onderwerpen"));
    // Closing this window is not counted when Qt decides whether the last window closed and the
    // program quits.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("HelpSplitter"));
    Onderwerpen = new QListWidget(splitter);
    Onderwerpen->setObjectName(QStringLiteral("Onderwerpen"));
    Tekst = new QTextBrowser(splitter);
    Tekst->setObjectName(QStringLiteral("Tekst"));
    // A clicked link does not replace the topic's text.
    Tekst->setOpenLinks(false);
    // Extra width goes to the text pane; the list keeps its width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    Onderwerpen->setMinimumWidth(230);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    resize(640, 440);

    // Row -1 (cleared list) or any row outside topics_ empties the text pane.
    connect(Onderwerpen, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < topics_.size())
            Tekst->setHtml(helpTopicHtml(topics_.at(row)));
        else
            Tekst->clear();
    });
}

void HelpWindow::setTopics(const QString& fileName, const QList<HelpTopic>& topics)
{
    // Assigned before the list is rebuilt, so any row the handler receives indexes the new topics;
    // with no topics, selectTopic(0) leaves no row and the text empty.
    topics_ = topics;
    setWindowTitle(QStringLiteral("Help-onderwerpen - %1").arg(fileName));
    Onderwerpen->clear();
    for (const HelpTopic& topic : topics_)
        Onderwerpen->addItem(topic.title);
    selectTopic(0);
}

void HelpWindow::selectTopic(int index)
{
    Onderwerpen->setCurrentRow(index);
}

HelpSystem::HelpSystem()
    : dataDirectory_(QString::fromUtf8(KV_HELP_DATADIR))
{ }

HelpSystem::~HelpSystem()
{
    // QPointer is null once the window is gone, and deleting null does nothing.
    delete window_.data();
}

HelpSystem& HelpSystem::instance()
{
    // Never destroyed: its window must go while the application still exists,
    // which the post routine sees to.
    static HelpSystem* system = [] {
        auto* s = new HelpSystem;
        // Runs while QCoreApplication is being destroyed, removing the window while Qt still
        // exists; window_ then reads null.
        qAddPostRoutine([] { delete instance().window_.data(); });
        return s;
    }();
    return *system;
}

QStringList HelpSystem::searchDirectories() const
{
    QStringList directories{QDir::currentPath()};
    // applicationDirPath needs an application object, so without one only the current and data
    // directories are searched.
    if (QCoreApplication::instance())
        directories.append(QCoreApplication::applicationDirPath());
    if (!dataDirectory_.isEmpty())
        directories.append(dataDirectory_);
    // A package installs under another prefix than the build was configured
    // for; the data directory beside the program's own is found either way.
    if (QCoreApplication::instance())
        directories.append(QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                           QString::fromUtf8(KV_HELP_DATADIR_FROM_BIN)));
    return directories;
}

QString HelpSystem::resolve(const QString& name) const
{
    if (name.isEmpty())
        return {};
    // Any separator means the name is used as given, relative to the current directory.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        const QFileInfo given(name);
        return given.isFile() ? given.absoluteFilePath() : QString();
    }
    for (const QString& directory : searchDirectories()) {
        const QFileInfo candidate(QDir(directory), name);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return {};
}

bool HelpSystem::command(unsigned command, quintptr)
{
    switch (command) {
    case HelpQuit:
        if (window_)
            window_->close();
        return true;
    case HelpFinder: {
        QFile file(resolve(helpFile_));
        // An unresolved name leaves the QFile without a file name; the message names helpFile_ as
        // it was set.
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
            MessageBox::information(QStringLiteral("Het helpbestand '%1' is niet gevonden.").arg(helpFile_));
            return false;
        }
        const QList<HelpTopic> topics = parseHelpFile(QString::fromUtf8(file.readAll()));
        // The window is made once and reused; if it was deleted, window_ is null and a new one is
        // made.
        if (!window_)
            window_ = new HelpWindow;
        // The title shows only the file name, not the resolved path.
        window_->setTopics(QFileInfo(helpFile_).fileName(), topics);
        window_->show();
        window_->raise();
        window_->activateWindow();
        return true;
    }
    default: return false;
    }
}

} // namespace kv
