#pragma once

#include "reportwriter/pagemodel.h"

#include <QFont>

class QPainter;
class QPaintDevice;

namespace rw
{

// The page model on Qt's painter: the preview's pages and thumbnails, and the printer where no print queue
// takes the report's own PDF.

// A QFont that is `pointSize` high in a painter whose logical unit is the point, on this device.
QFont qtFont(const Font &font, const QPaintDevice *device);
// Paints a page with the painter's logical unit already set to points (1/72 inch).
void paintPage(QPainter &painter, const Page &page);

} // namespace rw
