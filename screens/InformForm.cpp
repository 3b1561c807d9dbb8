#include "screens/InformForm.h"

TInformForm* InformForm = nullptr;

TInformForm::TInformForm(QWidget* owner) : QDialog(owner) {
    setObjectName("InformForm");
    setWindowTitle("Information");
}
