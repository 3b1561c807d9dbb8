#pragma once
// The program's two windows as the live data benchmarks use them: the main
// window and the live data window showing the first catalogue rows, its
// port opened on the line's COM1.

#include "app/MainForm.h"
#include "bench/BenchLine.h"
#include "screens/BlockDataForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"

#include <cstdio>

namespace bench {

inline bool MakeLiveDataWindow(const BenchLine& line, int channels) {
    ResetReceiveSettings();
    ResetChannelSlots();
    MainForm = new TMainForm(nullptr);
    MainForm->MakeLiveDataWindow();
    ReceiveSettings.ChannelCount = channels;
    for (int k = 0; k < channels; ++k)
        ReceiveSettings.ChannelParam[k] = k;
    MainForm->MakeMassiv();
    if (BlockDataForm->SetCommPort())
        return true;
    std::fprintf(stderr, "cannot open COM1 in %s\n", line.dir.path().c_str());
    return false;
}

} // namespace bench
