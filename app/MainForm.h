#pragma once

#include <QMainWindow>
#include <filesystem>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TBlockDataForm;
class TBlockLink;
class TCommPortDriver;
class QTimer;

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

    // The serial port through which every exchange with the block runs,
    // and the link that runs them; every window that talks to the block is
    // handed this link.
    TCommPortDriver* CommPort = nullptr;
    std::unique_ptr<TBlockLink> Link;

    std::filesystem::path StorePath;

    void ReadStoreFile();
    void SaveStoreFile();
    void MakeMassiv();
    // Makes the live data window, once: it lives as long as this window.
    void MakeLiveDataWindow();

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
    bool PortReady();
    void CheckIdleLine();

    bool shownOnce_ = false;
    QTimer* idleLineTimer_ = nullptr;
};

extern TMainForm* MainForm;
