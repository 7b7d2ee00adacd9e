#ifndef ANGLE_H
#define ANGLE_H

#include <QPointF>

#include <algorithm>
#include <cmath>

// Angles in degrees, counterclockwise from the positive x axis, as the ship's
// heading table gives them.
namespace Angle {

inline constexpr double halfTurn = 180.0;
inline constexpr double fullTurn = 360.0;
inline constexpr double degreesPerRadian = 57.29577951308232;
// The drawn angles of the heading table were measured with this slightly smaller
// factor: it puts a ship drawn pointing left at 179.99999999999 degrees, whole
// degree 179, and one drawn at 135 degrees at 134, as the table has them.
inline constexpr double drawnDegreesPerRadian = 57.29577951307855;

// The direction of v, whose length is given, from 0 to under 360 degrees.
inline double of(QPointF v, double length, double perRadian = degreesPerRadian)
{
    const double angle = std::acos(std::clamp(v.x() / length, -1.0, 1.0)) * perRadian;
    return v.y() < 0.0 ? fullTurn - angle : angle;
}

// How far apart two angles are, folded into 0 to 180 degrees.
inline double between(double a, double b)
{
    const double difference = std::abs(a - b);
    return difference > halfTurn ? fullTurn - difference : difference;
}

} // namespace Angle

#endif // ANGLE_H
