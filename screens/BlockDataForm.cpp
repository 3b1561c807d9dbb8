#include "screens/BlockDataForm.h"

#include "app/MainForm.h"
#include "app/ReceiveSettings.h"

#include <QAction>
#include <QToolButton>

TBlockDataForm* BlockDataForm = nullptr;

TBlockDataForm::TBlockDataForm(QWidget* owner) : QDialog(owner) {
    setObjectName("BlockDataForm");
    setWindowTitle("Receive");
    if (MainForm)
        SetPortDriver(MainForm->CommPort);
}

bool TBlockDataForm::SetCommPort() {
    if (MainForm)
        SetPortDriver(MainForm->CommPort);
    return OpenPort(ReceiveSettings.PortIndex);
}

void TBlockDataForm::MenuKeysOnOff(uint8_t on) {
    if (!MainForm)
        return;
    const bool enable = on != 0;
    MainForm->BlockInformMenu->setEnabled(enable);
    MainForm->BlockDataMenu->setEnabled(enable);
    MainForm->BlockErrorMenu->setEnabled(enable);
    MainForm->InformButton->setEnabled(enable);
    MainForm->BlockDataButton->setEnabled(enable);
    MainForm->ErrorButton->setEnabled(enable);
}
