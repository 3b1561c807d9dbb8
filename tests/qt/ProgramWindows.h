#pragma once

#include "app/MainForm.h"
#include "screens/BlockDataForm.h"

// The two windows that live from start to end of the program, made and
// freed as its entry does, for the window tests.
inline void CreateProgramWindows() {
    MainForm = new TMainForm(nullptr);
    BlockDataForm = new TBlockDataForm(nullptr);
}

// The live data window goes first: it holds the main window's port.
inline void DeleteProgramWindows() {
    delete BlockDataForm;
    BlockDataForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
}
