// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "setup/cluehints.h"

namespace kv::setup {

class ForeignDutch;

// A gettext catalogue (.mo): each text with its translation. Throws
// std::runtime_error on a file that is not one.
std::map<QString, QString> readMoCatalog(std::string_view bytes);

// A populated place as geonames lists it (names in English or the place's
// own language).
struct City {
    QString name;
    QString region; // "Gelderland", "North Brabant", "Province of Groningen"
    QString countryCode; // "NL"
    unsigned population = 0;
};

// What the places need from iso-codes: country and subdivision names in
// Dutch, by country code.
struct PlaceNames {
    std::map<QString, QString> countries; // "NL" -> "Nederland"
    std::map<QString, std::vector<QString>> regions; // "NL" -> {"Noord-Brabant", "Friesland", ...}
};

// The Dutch name of a region as geonames writes it: the country's own
// subdivision whose name it is, read word by word through the dictionary
// ("North Brabant" -> "Noord-Brabant"); else the name as given, without
// "Province of" and the like.
QString dutchRegion(const QString& region, const std::vector<QString>& known, const ForeignDutch& dictionary);

// The adjectives Dutch forms from a place name, by its regular patterns:
// "Gelderland" -> "gelderlands", "gelders"; "Friesland" -> "fries";
// "Drenthe" -> "drents"; "Groningen" -> "gronings"; "Limburg" -> "limburgs".
// Guesses: a wrong one is a word no clue uses. Lower case.
QStringList placeAdjectives(const QString& place);

// Adjectives of regions and countries beside the regular ones
// (placeAdjectives): "zeeland" -> "zeeuws", "noorwegen" -> "noors". Lower
// case, uninflected.
using PlaceAdjectives = std::map<QString, QStringList>;

// The clue hints of places: "plaats" and "stad", the region and the country
// point at each place's name; the meaning line is "plaats in Gelderland,
// Nederland". A place under 15,000 inhabitants is a "plaats" or "dorp", not
// a "stad", and a little less sure.
ClueDataSource placeHints(const std::vector<City>& cities, const PlaceNames& names, const ForeignDutch& dictionary,
                          const PlaceAdjectives& adjectives = {});

// The cities of Debian's libgeonames (its data of places with 15,000 or
// more inhabitants), read through the library when it is installed; empty
// when it is not.
std::vector<City> installedCities();

// Country and subdivision names in Dutch from Debian's iso-codes.
PlaceNames installedPlaceNames(const std::string& isoCodes = "/usr/share/iso-codes/json",
                               const std::string& locale = "/usr/share/locale/nl/LC_MESSAGES");

} // namespace kv::setup
