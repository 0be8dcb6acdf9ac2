#pragma once
// Replays a display-list page on any Qt paint device (PDF writer, printer, preview image).
// The painter's device must cover the whole paper: one inch is the device's logical
// resolution, and text is measured with that device's font metrics.
#include "report/display_list.h"

class QPainter;

namespace report {

void PaintPage(QPainter& painter, const Page& page, int pageCount);

}  // namespace report
