#pragma once

#include <QColor>

// The strips' geometry, in pixels, and their colours: dark lines on white,
// so that a printout in black and white reads as the screen does.
namespace striplayout {

constexpr int LabelWidth = 128; // name, unit and value at the left of each strip
constexpr int ScaleWidth = 56;  // the strip's scale at the right
constexpr int AxisHeight = 20;  // the time axis under the strips
constexpr int MarginTop = 4;
constexpr int TextInset = 4;
constexpr int MinStripHeight = 12;
constexpr int DragThreshold = 3; // pixels the mouse moves before a press becomes a drag
constexpr int AxisTicks = 8;     // about this many time labels along the axis
constexpr int TickLength = 4;
constexpr int FrameIntervalMs = 50; // at most 20 pictures a second while live
// While live, a picture when a column is due (a wide span has few), but at
// least this often, so that the values at the left stay fresh.
constexpr int LongestFrameIntervalMs = 250;
// A live frame draws whole strips (a new span, size or scale) for about this
// long at most, so that it fits between two polls; the rest comes in the
// next turns of the event loop.
constexpr double WholeStripsMs = 1.0;
constexpr double ZoomStep = 1.25; // one wheel notch or +/-
constexpr double PanStep = 0.1;   // an arrow key moves a tenth of the view
constexpr double MinViewMs = 10;  // the narrowest view
constexpr int WheelNotch = 120;

const QColor Background(255, 255, 255);
const QColor TraceColour(0, 0, 96);
const QColor TextColour(0, 0, 0);
const QColor GridColour(200, 200, 200);
const QColor GapColour(150, 150, 150);
const QColor MarkColour(0, 110, 0);
const QColor CursorColour(160, 0, 0);
const QColor HoverColour(90, 90, 90);

} // namespace striplayout
