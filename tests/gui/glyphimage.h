#ifndef GLYPHIMAGE_H
#define GLYPHIMAGE_H

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRgb>

// Reading what the view painted. The view shows the scene at half size with y up:
// scene (x, y) lies at viewport (262 + x/2, 186 - y/2).
namespace GlyphImage {

inline QPointF viewportPoint(QPointF scene)
{
    return { 262 + scene.x() / 2, 186 - scene.y() / 2 };
}

inline bool isBlack(QRgb pixel)
{
    return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

// Mostly one colour: the channel named is strong, the other two weak.
inline bool isRed(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The smallest rectangle holding every pixel that is not black (null if none).
inline QRect litArea(const QImage &image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isBlack(image.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

inline int countPixels(const QImage &image, bool (*test)(QRgb))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

} // namespace GlyphImage

#endif // GLYPHIMAGE_H
