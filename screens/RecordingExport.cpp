// The recording window's ways out: a picture of the view, the span between
// the cursors as a recording, and a printed page.
#include "screens/ErrorBox.h"
#include "screens/RecordingForm.h"
#include "screens/RecordingTexts.h"
#include "screens/TraceStrips.h"
#include "trace/RecordingCut.h"
#include "trace/RecordingHeader.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <fstream>

namespace {

// The page is laid out in these units (A4 landscape at 96 per inch) and
// scaled to the printer's resolution.
constexpr int PageUnitsWide = 1123;
constexpr int TitlePixels = 16;
constexpr int TextPixels = 11;
constexpr int LineGap = 2;
constexpr int BlockGap = 8;

void ShowSaveFailure(const QString& path) {
    ShowErrorMessage((QString(rectexts::SaveFailed) + "\n" + QDir::toNativeSeparators(path))
                         .toUtf8()
                         .constData(),
                     rectexts::MessageCaption);
}

} // namespace

QString TRecordingForm::SuggestedPath(const char* suffix) const {
    const QFileInfo file(path_);
    return file.dir().filePath(file.completeBaseName() + suffix);
}

bool TRecordingForm::SaveViewPng(const QString& path) {
    return Strips->SavePng(path);
}

bool TRecordingForm::SaveCursorSpan(const QString& path) {
    if (!recording_ || !Strips->Cursor(0) || !Strips->Cursor(1))
        return false;
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    WriteCut(*recording_, *Strips->Cursor(0), *Strips->Cursor(1), out);
    out.flush();
    return static_cast<bool>(out);
}

void TRecordingForm::ExportPng() {
    const QString path = QFileDialog::getSaveFileName(
        this, rectexts::PngButton, SuggestedPath(rectexts::PngSuffix), rectexts::PngFilter);
    if (!path.isEmpty() && !SaveViewPng(path))
        ShowSaveFailure(path);
}

void TRecordingForm::ExportCsv() {
    if (!Strips->Cursor(0) || !Strips->Cursor(1)) {
        ShowErrorMessage(rectexts::NeedTwoCursors, rectexts::MessageCaption);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        this, rectexts::CsvButton, SuggestedPath(rectexts::CsvSuffix), rectexts::CsvFilter);
    if (!path.isEmpty() && !SaveCursorSpan(path))
        ShowSaveFailure(path);
}

void TRecordingForm::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}

void TRecordingForm::PrintTo(QPrinter& printer) {
    QPainter painter(&printer);
    const QRect device = painter.viewport();
    // Lay the page out in screen-sized units, whatever the printer's resolution.
    const double scale = static_cast<double>(device.width()) / PageUnitsWide;
    painter.scale(scale, scale);
    RenderPage(painter, QRect(0, 0, PageUnitsWide, static_cast<int>(device.height() / scale)));
}

void TRecordingForm::RenderPage(QPainter& p, const QRect& page) {
    QFont title = font();
    title.setPixelSize(TitlePixels);
    title.setBold(true);
    QFont text = font();
    text.setPixelSize(TextPixels);
    // Without shaping "fi" and the like stay letters that a search finds.
    title.setStyleStrategy(QFont::PreferNoShaping);
    text.setStyleStrategy(QFont::PreferNoShaping);
    int y = page.top();
    p.setPen(Qt::black);
    p.setFont(title);
    const int titleHeight = p.fontMetrics().height();
    p.drawText(QRect(page.left(), y, page.width(), titleHeight), Qt::AlignLeft,
               windowTitle() + "    " + QDir::toNativeSeparators(path_));
    y += titleHeight + BlockGap;
    p.setFont(text);
    const int line = p.fontMetrics().height() + LineGap;
    // The header panel as it reads, then the cursors' times.
    QStringList lines = HeaderPanel->toPlainText().split('\n');
    lines << CursorTimes->text();
    for (const QString& l : lines) {
        p.drawText(QRect(page.left(), y, page.width(), line), Qt::AlignLeft, l);
        y += line;
    }
    y += BlockGap;
    Strips->Render(p, QRect(page.left(), y, page.width(), page.bottom() - y));
}
