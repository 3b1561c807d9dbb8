#include "screens/BlockDataForm.h"

TBlockDataForm* BlockDataForm = nullptr;

TBlockDataForm::TBlockDataForm(QWidget* owner) : QDialog(owner) {
    setObjectName("BlockDataForm");
    setWindowTitle("Receive");
}
