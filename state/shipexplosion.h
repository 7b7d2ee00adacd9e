#ifndef SHIPEXPLOSION_H
#define SHIPEXPLOSION_H

#include <QByteArrayView>
#include <QPointF>

#include <optional>

// Where a frame's display list shows the ship's pieces flying apart, in beam
// units: the positioning before the first lit short vector drawn at the ship's
// explosion scale. None when it shows none, or when the list does not start
// with one of the two buffer jumps. Nothing past its 512th word, or the end of a
// shorter list, is read.
std::optional<QPointF> shipExplosion(QByteArrayView list);

#endif // SHIPEXPLOSION_H
