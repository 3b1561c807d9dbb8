#include "screens/SetInputForm.h"

TSetInputForm* SetInputForm = nullptr;

TSetInputForm::TSetInputForm(QWidget* owner) : QDialog(owner) {
    setObjectName("SetInputForm");
    setWindowTitle("Setup");
}
