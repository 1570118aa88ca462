/*
 * Maps a value in effect to a slider position and back.
 */
#include "base/settings/ConfigSlider.h"

#include <algorithm>

namespace posterak {

ConfigSlider::ConfigSlider(qint32 inEffect) : m_inEffect(inEffect)
{
}

int ConfigSlider::opening() const
{
    return std::clamp(m_inEffect, MINIMUM, MAXIMUM);
}

qint32 ConfigSlider::chosen(int position) const
{
    // Example: a value in effect of 500 opens at 1000, so position 1000 yields 500; other
    // positions yield themselves.
    return position == opening() ? m_inEffect : position;
}

bool ConfigSlider::changes(int position) const
{
    return chosen(position) != m_inEffect;
}

} // namespace posterak
