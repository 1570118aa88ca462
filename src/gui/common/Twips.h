#pragma once

namespace posterak::twips {

// The windows keep the places and sizes they were drawn with, in twips: 15 twips make a pixel at 96 dpi,
// and Qt scales pixels on screens of higher density.
constexpr int px(int twips)
{
    return (twips * 2 + 15) / 30;
}

} // namespace posterak::twips
