// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace kv {

// The forms of a Dutch verb a clue or an answer may take. None: not a verb
// form (a noun, an adjective), for callers that keep the kind of a form.
enum class VerbForm { None, Infinitive, Stem, Present, PastSingular, PastPlural, Participle };

// A verb's forms: "lopen": loop, loopt, liep, liepen, gelopen; "rennen":
// ren, rent, rende, renden, gerend.
struct VerbForms {
    QString infinitive;
    QString stem; // first person singular present: "loop", "ren"
    QString present; // third person singular present: "loopt", "rent"
    QString pastSingular;
    QString pastPlural;
    QString participle;
    QString form(VerbForm which) const;
    bool operator==(const VerbForms&) const = default;
};

// The forms of a verb from its infinitive (lower case). A strong or
// irregular verb, also behind an unstressed prefix ("vertrekken" ->
// vertrok, vertrokken), has its forms from the table of such verbs, and may
// have more than one set ("zweren": zwoer and zwoor); any other verb is
// conjugated by the regular rules: the stem's spelling (a long vowel
// written double, a doubled consonant single, v and z as f and s) and 't
// kofschip for "-te" or "-de". Empty when the word is no infinitive.
std::vector<VerbForms> conjugations(const QString& infinitive);

// A reading of a word as a verb form: which infinitive, which form.
struct VerbReading {
    QString infinitive;
    VerbForm form = VerbForm::None;
    bool operator==(const VerbReading&) const = default;
};

// The infinitives a word may be a form of, and as which form, most likely
// first: the strong and irregular verbs' own forms, then the regular
// readings ("rende" -> rennen, past singular; "genuttigd" -> nuttigen,
// participle; "loopt" -> lopen, present; "wachtte" -> wachten). Regular
// readings keep to 't kofschip ("grote" is no past tense of "groten"). The
// guesses may name verbs that do not exist; a look-up of them finds nothing.
std::vector<VerbReading> verbReadings(const QString& word);

// Whether an infinitive is one of the strong or irregular verbs.
bool isStrongVerb(const QString& infinitive);

// Whether an infinitive is an auxiliary: hebben, zijn, worden, zullen.
bool isAuxiliary(const QString& infinitive);

} // namespace kv
