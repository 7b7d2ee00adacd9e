#ifndef RECORDING_H
#define RECORDING_H

#include "protocol/protocol.h"

#include <cstdint>

// The file arcade-sim --record writes: every frame datagram sent and every key byte
// received, in the order they happened, so that a game can be replayed.
//
//   file    := magic record*
//   magic   := the 8 bytes "ARCSIMR1" (format version 1)
//   record  := 'P' player     who played (see below)
//            | 'R' revision   the machine's revision the games were played in (1
//                             byte: 2; none means 4)
//            | 'G' seed       a game starts; seed is 8 bytes, little-endian
//            | 'D' reel       a death reel starts: an excerpt of a game, see below
//            | 'F' datagram   a frame datagram as sent (Protocol::datagramSize,
//                             1026 bytes): the display list in bytes 0 to 1023,
//                             the frame number in byte 1024
//            | 'K' key        the key byte (1 byte) of a key packet received, where
//                             it starts to act (later with --key-delay or
//                             --jitter; a packet passed over by a newer one
//                             before it acted leaves none)
//   reel    := seed (8 bytes) first (4 bytes) loss (4 bytes) cause (1 byte), the
//              numbers little-endian: the game's seed, the game's frame number of
//              the first 'F' that follows and of the frame in which the life was
//              lost, and what took it (0 asteroid, 1 saucer, 2 saucer shot,
//              3 hyperspace, 4 own shot)
//   player  := size (2 bytes, little-endian, at most maxPlayerSize) and then size
//              bytes: the player program as --player named it, then each argument
//              it was given (--player-arg), each text followed by a 0 byte
//
// A game starts with 'G' (again after a restart). The keys that made a frame are
// those of the last 'K' before its 'F' since the 'G', or none; so the seed and the
// 'K' records reproduce the game's frames exactly. A run that was stopped leaves
// a file that ends in the middle of a game.
//
// A death reel (arcade-sim --keep-deaths) holds 'D' and then, for each frame of
// the excerpt, 'K' with the keys that made it and the 'F'. Frames are numbered as
// the game numbers them: from 1 after a 'G', from the reel's first frame after a
// 'D'. Readers of the files before death reels never met a 'D'; the format's
// version stays 1.
//
// A file of a player program that arcade-sim started begins with one 'P', before
// its 'G' or 'D', so that a replay can give the player the same engine; with a
// built-in player or one that sent its own start packet there is none, and such a
// file is as it was before 'P' came, for older readers too; they stop at a 'P'
// as at any unknown tag. The version stays 1 here too.
//
// A file of a game of another revision than the machine's default (4) holds one
// 'R' after the 'P', if any, and before its 'G' or 'D': the seed, the 'K' records
// and the revision then reproduce the frames. A file of revision 4 has none and is
// as it was before 'R' came.
namespace Recording {

inline constexpr char magic[] = "ARCSIMR1";
inline constexpr int magicSize = 8;
inline constexpr char playerTag = 'P';
inline constexpr char revisionTag = 'R';
inline constexpr char gameTag = 'G';
inline constexpr char reelTag = 'D';
inline constexpr char frameTag = 'F';
inline constexpr char keysTag = 'K';
inline constexpr int seedSize = 8;
inline constexpr int frameNumberSize = 4;
inline constexpr int reelSize = seedSize + 2 * frameNumberSize + 1;
inline constexpr int playerSizeSize = 2;
// Room for a program's path and a few arguments; more is taken for damage.
inline constexpr int maxPlayerSize = 4096;

} // namespace Recording

#endif // RECORDING_H
