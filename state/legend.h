#ifndef LEGEND_H
#define LEGEND_H

#include <QColor>

// The monitor's legend, named once: the colours the default engine's steps give
// their records, and those the monitor draws an engine's own objects in.
namespace Legend {

inline constexpr QColor plain(255, 255, 255); // nothing known of it
inline constexpr QColor chosen(0, 0, 255); // the target
inline constexpr QColor shotOnItsWay(64, 64, 64);
inline constexpr QColor shotWillMiss(255, 255, 0);
inline constexpr QColor threat(255, 0, 0); // on a collision course with the ship
inline constexpr QColor clicked(0, 255, 0); // an asteroid clicked in the view
inline constexpr QColor motion(255, 0, 0); // the line where its motion takes it
inline constexpr QColor shipShot(0, 255, 0);
inline constexpr QColor saucerShot(255, 0, 0);

} // namespace Legend

#endif // LEGEND_H
