#pragma once

#include <QtGlobal>

namespace posterak {

// One of the configuration window's two sliders over a value in effect (the main session's time-out or the
// balloon time, in milliseconds). The slider opens at the value in effect, moved into its range when the value
// lies outside it; a slider left where it opened stands for the value in effect, even one outside the range, so
// that closing the window untouched changes nothing, neither the running program nor config.cfg.
class ConfigSlider
{
public:
    // Both sliders take whole milliseconds in this range.
    static constexpr int MINIMUM = 1000;
    static constexpr int MAXIMUM = 10000;

    explicit ConfigSlider(qint32 inEffect);

    // Where the slider opens.
    int opening() const;
    // The value a slider standing at `position` stands for.
    qint32 chosen(int position) const;
    // Whether a slider standing at `position` changes the value in effect.
    bool changes(int position) const;

private:
    qint32 m_inEffect;
};

} // namespace posterak
