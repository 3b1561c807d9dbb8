#pragma once

#include "link/BlockLink.h"

#include <QDialog>

// The live data window. One instance lives from start to end of the program;
// it is also the link to the block that every other window uses.
class TBlockDataForm : public QDialog, public TBlockLink {
    Q_OBJECT
public:
    explicit TBlockDataForm(QWidget* owner = nullptr);

    // Opens the port chosen in the settings.
    bool SetCommPort();
    void MenuKeysOnOff(uint8_t on) override;
};

extern TBlockDataForm* BlockDataForm;
