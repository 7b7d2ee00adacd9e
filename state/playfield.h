#ifndef PLAYFIELD_H
#define PLAYFIELD_H

#include "protocol/protocol.h"

// The playfield in beam units. It wraps at its width and height; ship-relative
// positions lie in the rectangle below, which leaves the ship off centre.
namespace Playfield {

inline constexpr int width = Screen::width;
inline constexpr int height = Screen::height;

inline constexpr int left = -524;
inline constexpr int right = 499;
inline constexpr int bottom = -396;
inline constexpr int top = 371;

} // namespace Playfield

#endif // PLAYFIELD_H
