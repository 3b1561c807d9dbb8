#pragma once

#include "app/MainForm.h"
#include "link/BlockLink.h"
#include "screens/BlockDataForm.h"

// The two windows that live from start to end of the program, made as the
// program makes them (the main window makes the live data window) and freed
// as its entry frees them. The port is not opened yet.
inline void CreateProgramWindows() {
    MainForm = new TMainForm(nullptr);
    MainForm->MakeLiveDataWindow();
}

// The main window takes the live data window with it.
inline void DeleteProgramWindows() {
    delete MainForm;
    MainForm = nullptr;
}
