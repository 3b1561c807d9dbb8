#pragma once

#include "screens/TraceOverview.h"
#include "trace/Recording.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Reads a recording file on a thread of its own, once, piece by piece, into
// columns, and reports on the window thread: how far it is (with the
// overview's part of what was read), then the recording and the report.
// Destroying the loader stops the reading and waits for its thread.
class TRecordingLoader : public QObject {
    Q_OBJECT
public:
    using PartHandler = std::function<void(double share, TTraceOverview::LoadingPart part)>;
    using DoneHandler =
        std::function<void(std::shared_ptr<TRecording> recording, TLoadReport report)>;

    explicit TRecordingLoader(QObject* parent = nullptr) : QObject(parent) {}
    ~TRecordingLoader() override;

    void Start(const QString& path, PartHandler onPart, DoneHandler onDone);

private:
    void Run(std::string path);

    PartHandler onPart_;
    DoneHandler onDone_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
