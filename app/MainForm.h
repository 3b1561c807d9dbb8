#pragma once

#include <QMainWindow>
#include <filesystem>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TBlockDataForm;
class TCommPortDriver;

// The main window: a fixed strip at the top left of the screen with the menu
// and the tool bar from which every other window is opened.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // Menu
    QMenu* BlockMenu = nullptr;
    QAction* BlockDataMenu = nullptr;
    QAction* BlockInformMenu = nullptr;
    QAction* BlockErrorMenu = nullptr;
    QAction* N2 = nullptr;
    QAction* BlockSetInputMenu = nullptr;
    QAction* AdvertMenu = nullptr;
    QAction* ExitMenu = nullptr;

    // Tool bar
    QToolBar* ToolBar1 = nullptr;
    QToolButton* BlockDataButton = nullptr;
    QToolButton* InformButton = nullptr;
    QToolButton* ErrorButton = nullptr;
    QToolButton* SetinputButton = nullptr;
    QToolButton* AdvertButton = nullptr;
    QToolButton* ExitButton = nullptr;
    QLabel* Label1 = nullptr;

    // The serial port through which every exchange with the block runs.
    TCommPortDriver* CommPort = nullptr;

    std::filesystem::path StorePath;

    void ReadStoreFile();
    void SaveStoreFile();
    void MakeMassiv();

public slots:
    void FileExit();
    void BlockDataClick();
    void BlockInformClick();
    void BlockErrorMenuClick();
    void BlockSetInputMenuClick();
    void AdvertButtonClick();
    // Enables or disables the six controls that talk to the block.
    void MenuKeysOnOff(bool on);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildCommPort();
    void FormShow();
    void CloseWin();
    void BuildMenu();
    void BuildToolBar();
    void BuildKeyLabels();
    void AttachLink();
    bool PortReady();

    bool shownOnce_ = false;
    TBlockDataForm* madeLiveDataWindow_ = nullptr; // freed with this window if still there
};

extern TMainForm* MainForm;
