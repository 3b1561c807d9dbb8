/*
 * Constant texts of the oscilloscope window: its caption and menu entry, the pause and picture
 * actions, the range dialog, the key hint and the status messages. A %1 marks where a value is put
 * in.
 */
#pragma once

// The oscilloscope window's own texts.
namespace scopetexts {

constexpr const char* Caption = "Oscilloscope";
constexpr const char* MenuEntry = "Oscilloscope";
constexpr const char* MessageCaption = "Oscilloscope";

constexpr const char* Pause = "Pause";
constexpr const char* Live = "Live";
constexpr const char* SavePicture = "Save picture";
constexpr const char* FixedRange = "Fixed range for %1\u2026";
constexpr const char* AutomaticRange = "Automatic range for %1";
constexpr const char* RangeDialogCaption = "Fixed range";
constexpr const char* RangeLow = "Bottom";
constexpr const char* RangeHigh = "Top";

constexpr const char* Hint = "1\u20136: span   Space: pause   \u2190 \u2192 wheel: scroll back   "
                             "End: live   Ctrl+S: picture   right click: range";
constexpr const char* PausedState = "Paused";
constexpr const char* Saved = "Saved %1";
constexpr const char* SaveFailed = "The picture cannot be written:";

} // namespace scopetexts
