#pragma once

#include <QString>

namespace posterak {

// The field scrambler of the account file. It hides names, servers, user names and passwords from a casual
// look at ucty.dat; it is not encryption and protects nothing from anyone who has this source.
namespace Kryptovani {

// Replaces, in place, every character of the 64-symbol alphabet 0-9 ? @ A-Z a-z by another symbol of the
// alphabet; every other character stays where it is and does not advance the keystream. The keystream starts
// afresh at every call, so applying Scramble twice gives back the text it started from.
void Scramble(QString& text);

} // namespace Kryptovani

// A blank text (empty or spaces only) gives the empty string; any other text its scrambled copy, spaces kept.
// Its own inverse for every text that is not blank: the same call scrambles for writing and unscrambles for reading.
QString encode(const QString& TextStr);

} // namespace posterak
