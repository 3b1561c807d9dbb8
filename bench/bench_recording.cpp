// The recording window on a big file: a 3-hour, 15-channel recording at
// 5 ms (about 2.2 million rows) is written to a temporary folder, then read
// by the parser alone, then opened in the window: the time to the first
// picture (the overview's first part drawn) and to the complete window, a
// zoom and a pan step at every zoom from the whole file to 1 s, and the
// memory the file takes against its size on disk.
//   bench_recording [minutes] [--report]
#include "bench/BenchLine.h"
#include "bench/RecordingGenerator.h"
#include "screens/RecordingForm.h"
#include "screens/TraceOverview.h"
#include "screens/TraceStrips.h"
#include "trace/RecordingParser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr double DefaultMinutes = 180;
constexpr int WindowWidth = 1200;
constexpr int WindowHeight = 800;
constexpr double ZoomIn = 0.5;
constexpr double NarrowestViewMs = 1000;

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

double Seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenDisplay();
    QApplication app(argc, argv);
    const double minutes = argc > 1 && argv[1][0] != '-' ? std::atof(argv[1]) : DefaultMinutes;
    const bool report = bench::HasFlag(argc, argv, "--report");
    TempWorkDir dir;
    // --file PATH keeps the generated file there (made when missing) for another run.
    std::string path = (std::filesystem::path(dir.path()) / "big.csv").string();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--file")
            path = argv[i + 1];
    if (!std::filesystem::exists(path) && bench::WriteRecording(path, minutes) == 0) {
        std::printf("cannot write %s\n", path.c_str());
        return 1;
    }
    const double fileMb = std::filesystem::file_size(path) / 1e6;
    std::printf("file: %s, %.1f MB\n", path.c_str(), fileMb);

    // The parser alone, reading the file in pieces as the window does.
    double parseS = 0;
    double parseCpuS = 0;
    double dataMb = 0;
    {
        QElapsedTimer t;
        t.start();
        const std::clock_t cpu = std::clock();
        TRecording rec;
        TRecordingParser parser(rec);
        parser.ExpectBytes(std::filesystem::file_size(path));
        std::ifstream in(path, std::ios::binary);
        std::vector<char> piece(1 << 20);
        while (in) {
            in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
            parser.Feed(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
        }
        parser.Finish();
        parseS = Seconds(t);
        parseCpuS = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        dataMb = rec.data.Bytes() / 1e6;
        std::printf("parse: %.3f s (processor %.3f s), %zu rows, columns and pyramids %.1f MB\n",
                    parseS, parseCpuS, rec.data.Size(), dataMb);
    }

    // The window: first picture, complete, then zoom and pan steps.
    const long rssBefore = ResidentKb();
    QElapsedTimer t;
    t.start();
    TRecordingForm* form = OpenRecordingWindow(QString::fromStdString(path), nullptr);
    form->resize(WindowWidth, WindowHeight);
    double firstS = 0;
    double completeS = 0;
    bool loaded = false;
    bool refused = false;
    QObject::connect(form, &TRecordingForm::LoadFinished, [&](bool ok) {
        loaded = true;
        refused = !ok;
    });
    while (!loaded) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (firstS == 0 && form->Overview->LoadingParts() > 0) {
            form->Overview->repaint();
            firstS = Seconds(t);
        }
    }
    if (refused) {
        std::printf("the window refused the file\n");
        return 1;
    }
    form->Strips->repaint();
    form->Overview->repaint();
    completeS = Seconds(t);
    const long rssAfter = ResidentKb();

    std::vector<double> steps;
    TTraceStrips* strips = form->Strips;
    while (strips->ViewEnd() - strips->ViewStart() > NarrowestViewMs) {
        const double middle = (strips->ViewStart() + strips->ViewEnd()) / 2;
        QElapsedTimer s;
        s.start();
        strips->ZoomAt(ZoomIn, middle);
        strips->repaint();
        steps.push_back(Seconds(s) * 1000);
        s.restart();
        strips->PanBy(0.1);
        strips->repaint();
        steps.push_back(Seconds(s) * 1000);
    }
    std::sort(steps.begin(), steps.end());
    const double worstMs = steps.empty() ? 0 : steps.back();
    const double medianMs = steps.empty() ? 0 : steps[steps.size() / 2];
    const double memoryRatio = (rssAfter - rssBefore) / 1024.0 / (fileMb / 1.048576);
    std::printf("window: first picture %.3f s, complete %.3f s\n", firstS, completeS);
    std::printf("zoom/pan steps: %zu, median %.2f ms, worst %.2f ms\n", steps.size(), medianMs,
                worstMs);
    std::printf("memory: +%.1f MB resident for %.1f MB on disk (%.2fx)\n",
                (rssAfter - rssBefore) / 1024.0, fileMb, memoryRatio);
    if (report)
        std::printf("REPORT rec_file_mb=%.1f rec_parse_s=%.3f rec_parse_cpu_s=%.3f "
                    "rec_first_s=%.3f rec_complete_s=%.3f "
                    "rec_step_worst_ms=%.2f rec_step_median_ms=%.2f rec_memory_ratio=%.2f\n",
                    fileMb, parseS, parseCpuS, firstS, completeS, worstMs, medianMs, memoryRatio);
    delete form;
    return 0;
}
