// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/keptchoices.h"

#include <exception>
#include <string>

#include <QStringList>

#include "db/configuration.h"

namespace kv {

namespace {

// A size read back from a hand-edited file stays within what a window can be.
constexpr int SmallestSide = 100;
constexpr int LargestSide = 20000;

std::string readValue(std::string_view name)
{
    // A damaged hive is the main window's to report; here it means "nothing kept".
    try {
        return readOwnValue(name);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

bool KeptChoices::readSwitch(std::string_view name)
{
    return readValue(name) == "1";
}

std::optional<QSize> KeptChoices::readSize(std::string_view name)
{
    const QStringList sides = QString::fromStdString(readValue(name)).split(u'x');
    if (sides.size() != 2)
        return std::nullopt;
    bool wideOk = false;
    bool highOk = false;
    const int width = sides.at(0).toInt(&wideOk);
    const int height = sides.at(1).toInt(&highOk);
    const auto fits = [](int side) { return side >= SmallestSide && side <= LargestSide; };
    if (!wideOk || !highOk || !fits(width) || !fits(height))
        return std::nullopt;
    return QSize(width, height);
}

QString KeptChoices::writeSwitch(std::string_view name, bool on)
{
    return write(name, on ? "1" : "0");
}

QString KeptChoices::writeSize(std::string_view name, QSize size)
{
    return write(name, std::to_string(size.width()) + "x" + std::to_string(size.height()));
}

QString KeptChoices::write(std::string_view name, const std::string& text)
{
    QString why = QStringLiteral("Het registerbestand kan niet worden beschreven.");
    try {
        writeOwnValue(name, text);
        return {};
    } catch (const std::exception& e) {
        // The hive's own reason names the file, in Dutch, after the
        // registry's English first line.
        const QString raised = QString::fromStdString(e.what());
        if (const qsizetype at = raised.indexOf(QStringLiteral("Registerbestand '")); at >= 0)
            why = raised.mid(at);
    }
    if (told_)
        return {};
    told_ = true;
    return QStringLiteral("Uw keuzes in dit venster worden niet bewaard. %1").arg(why);
}

} // namespace kv
