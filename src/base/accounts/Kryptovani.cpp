#include "base/accounts/Kryptovani.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace posterak {

namespace {

// A multiplicative congruential generator with a prime modulus and a primitive root as multiplier
// (L'Ecuyer's table of good multipliers for 2^16 - 15): every non-zero seed runs through all 65520 non-zero
// states before it repeats, so no field of up to 32767 symbols ever sees the keystream repeat. The product
// stays inside the signed 32-bit range for every state below the modulus. Files written with these constants
// can be read only with them: they never change.
constexpr std::int32_t SEED = 12345;
constexpr std::int32_t MULTIPLIER = 17364;
constexpr std::int32_t INCREMENT = 0;
constexpr std::int32_t MODULUS = 65521;

static_assert(std::int64_t{MODULUS - 1} * MULTIPLIER + INCREMENT <= std::numeric_limits<std::int32_t>::max());
static_assert(MODULUS >= 64 && SEED > 0 && SEED < MODULUS);

constexpr int ALPHABET_SIZE = 64;
constexpr char16_t ALPHABET[ALPHABET_SIZE + 1] = u"0123456789?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The symbol's place in the alphabet, or -1 for a character outside it.
constexpr int alphabetIndex(char16_t c)
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c == u'?' || c == u'@') {
        return 10 + (c - u'?');
    }
    if (c >= u'A' && c <= u'Z') {
        return 12 + (c - u'A');
    }
    if (c >= u'a' && c <= u'z') {
        return 38 + (c - u'a');
    }
    return -1;
}

} // namespace

void Kryptovani::Scramble(QString& text)
{
    std::int32_t s = SEED;
    for (QChar& ch : text) {
        const int index = alphabetIndex(ch.unicode());
        if (index < 0) {
            continue;
        }
        s = (s * MULTIPLIER + INCREMENT) % MODULUS;
        ch = QChar(ALPHABET[index ^ (s & (ALPHABET_SIZE - 1))]);
    }
}

QString encode(const QString& TextStr)
{
    const bool blank = std::all_of(TextStr.cbegin(), TextStr.cend(), [](QChar c) { return c == u' '; });
    if (blank) {
        return {};
    }
    QString copy = TextStr;
    Kryptovani::Scramble(copy);
    return copy;
}

} // namespace posterak
