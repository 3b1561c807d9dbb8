/*
 * Reads a recording file on a worker thread in pieces of 1 MiB and feeds each piece to a
 * TRecordingParser. Progress and overview parts go back to the loader's thread as queued calls,
 * and the done handler arrives the same way with the recording and a report. The destructor sets
 * stop_ and joins the thread, so destroying the loader mid-read ends the loop and no done call is
 * posted.
 */
#include "screens/RecordingLoader.h"

#include "trace/RecordingParser.h"

#include <QMetaObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr std::size_t PieceBytes = 1 << 20;
// The overview gets a part about every this share of the file.
constexpr double PartShare = 0.005;

TLoadReport Refused(std::string reason) {
    TLoadReport report;
    report.refused = true;
    report.reason = std::move(reason);
    return report;
}

} // namespace

TRecordingLoader::~TRecordingLoader() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TRecordingLoader::Start(const QString& path, PartHandler onPart, DoneHandler onDone) {
    onPart_ = std::move(onPart);
    onDone_ = std::move(onDone);
    thread_ = std::thread(&TRecordingLoader::Run, this, path.toStdString());
}

void TRecordingLoader::Run(std::string path) {
    // The recording is shared, so the queued done call keeps it alive after Run returns.
    auto recording = std::make_shared<TRecording>();
    auto done = [this, recording](TLoadReport report) {
        QMetaObject::invokeMethod(
            this, [this, recording, report] { onDone_(recording, report); }, Qt::QueuedConnection);
    };
    std::error_code ec;
    // Only a regular file: a pipe or a device could hold the reading up for good.
    if (!std::filesystem::is_regular_file(path, ec))
        return done(Refused("The file cannot be read: " +
                            (ec ? ec.message() : std::string("it is not a regular file")) + "."));
    const double size = static_cast<double>(std::filesystem::file_size(path, ec));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return done(Refused("The file cannot be read: " + std::string(std::strerror(errno)) + "."));

    TRecordingParser parser(*recording);
    parser.ExpectBytes(static_cast<std::size_t>(size));
    std::vector<char> piece(PieceBytes);
    double read = 0;
    double partFrom = 0;
    std::size_t partRows = 0;
    while (!stop_) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
        if (got == 0)
            break;
        read += static_cast<double>(got);
        if (!parser.Feed(std::string_view(piece.data(), got)))
            break;
        const TTraceData& data = recording->data;
        // The share of bytes read, capped at 1; an empty file counts as fully read.
        const double share = size > 0 ? std::min(1.0, read / size) : 1;
        // A part goes out once at least 0.5% more of the file has been read, or when a short read
        // marks the end. In a 400 MiB file each 1 MiB piece is 0.25%, so every second piece sends
        // a part.
        if (share - partFrom < PartShare && got == piece.size())
            continue;
        TTraceOverview::LoadingPart part;
        part.from = partFrom;
        part.to = share;
        // Min and max per channel cover only the rows added since the last part; when no rows were
        // added, min and max stay empty.
        if (data.Size() > partRows)
            for (std::size_t c = 0; c < data.ChannelCount(); ++c) {
                part.min.push_back(0);
                part.max.push_back(0);
                data.RangeMinMax(c, partRows, data.Size(), part.min.back(), part.max.back());
            }
        partRows = data.Size();
        partFrom = share;
        QMetaObject::invokeMethod(
            this, [this, share, part] { onPart_(share, part); }, Qt::QueuedConnection);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // When stopped, nothing is posted, because the loader is being destroyed.
    if (stop_)
        return;
    if (failed)
        return done(Refused("The file cannot be read: a read failed."));
    parser.Finish();
    done(parser.Report());
}
