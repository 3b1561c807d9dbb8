#pragma once

#include <QIcon>

// The pictures of the program's commands and buttons, drawn by the program
// itself: the same on every desktop, and no search through the system's
// icon themes at start (which took about a third of the start-up's work).
enum class TGlyph {
    Receive,     // a green play mark
    Information, // a blue disc with an "i"
    Errors,      // a yellow warning triangle
    Setup,       // a list sheet
    Program,     // an engine gauge
    Close,       // a red cross (exit, close, cancel)
    Reload,      // a blue circular arrow
    Discard,     // a grey waste bin
    ClearAll,    // a waste bin with a red band
    Ok,          // a green tick
    Window,      // the program's window icon: a screen
};

// The glyph as an icon; each is drawn once and kept.
QIcon GlyphIcon(TGlyph glyph);
