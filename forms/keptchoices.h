// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include <QSize>
#include <QString>

namespace kv {

// A window's choices kept in the hive between starts (its switches, its
// size). Reading never fails: a hive that cannot be read gives nothing. A
// write that fails is told once per window, so the user knows the choice
// will not be kept without a message at every click.
class KeptChoices {
public:
    static bool readSwitch(std::string_view name);
    static std::optional<QSize> readSize(std::string_view name);

    // Stores the value; the sentence for the user the first time a write
    // fails, else nothing.
    QString writeSwitch(std::string_view name, bool on);
    QString writeSize(std::string_view name, QSize size);

private:
    QString write(std::string_view name, const std::string& text);

    bool told_ = false;
};

} // namespace kv
