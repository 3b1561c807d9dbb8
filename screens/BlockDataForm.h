#pragma once

#include <QDialog>

// The live data window. One instance lives from start to end of the program;
// it also carries the exchange with the block.
class TBlockDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TBlockDataForm(QWidget* owner = nullptr);
};

extern TBlockDataForm* BlockDataForm;
