#ifndef RECORDING_H
#define RECORDING_H

#include <cstdint>

// The file arcade-sim --record writes: every frame datagram sent and every key byte
// received, in the order they happened, so that a game can be replayed.
//
//   file    := magic record*
//   magic   := the 8 bytes "ARCSIMR1" (format version 1)
//   record  := 'G' seed       a game starts; seed is 8 bytes, little-endian
//            | 'F' datagram   a frame datagram as sent: 1026 bytes, the display
//                             list in bytes 0 to 1023, the frame number in byte 1024
//            | 'K' key        the key byte (1 byte) of a key packet received
//
// A game starts with 'G' (again after a restart). The keys that made a frame are
// those of the last 'K' before its 'F' since the 'G', or none; so the seed and the
// 'K' records reproduce the game's frames exactly. A run that was stopped leaves
// a file that ends in the middle of a game.
namespace Recording {

inline constexpr char magic[] = "ARCSIMR1";
inline constexpr int magicSize = 8;
inline constexpr char gameTag = 'G';
inline constexpr char frameTag = 'F';
inline constexpr char keysTag = 'K';
inline constexpr int seedSize = 8;
inline constexpr int datagramSize = 1026;

} // namespace Recording

#endif // RECORDING_H
