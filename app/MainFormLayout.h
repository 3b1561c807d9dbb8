/*
 * Pixel geometry of the main window's fixed client area and its parts, and the point sizes of its
 * two fonts.
 */
#pragma once

// Geometry of the main window, in pixels.
namespace mainlayout {

constexpr int ClientWidth = 729;
constexpr int ClientHeight = 76;
constexpr int WindowTop = 10;
constexpr int WindowLeft = 10;
constexpr int ToolBarHeight = 58;
constexpr int ButtonHeight = 55;
constexpr int CommandWidth = 85;
constexpr int SpacerWidth = 9;
constexpr int WideSpacerWidth = 146;
// Equal to ToolBarHeight: the bevel begins where the tool bar ends.
constexpr int BevelTop = 58;
constexpr int BevelHeight = 9;
constexpr int KeyLabelTop = 60;
constexpr int NoticeLeft = 534;
constexpr int NoticeTop = 62;
constexpr int FontPointSize = 8;
constexpr int NoticePointSize = 6;

} // namespace mainlayout
