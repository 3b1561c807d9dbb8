#include "screens/ErrorForm.h"

TErrorForm* ErrorForm = nullptr;

TErrorForm::TErrorForm(QWidget* owner) : QDialog(owner) {
    setObjectName("ErrorForm");
    setWindowTitle("Errors");
}
