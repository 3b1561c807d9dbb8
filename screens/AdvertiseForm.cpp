#include "screens/AdvertiseForm.h"

TAdvertiseForm* AdvertiseForm = nullptr;

TAdvertiseForm::TAdvertiseForm(QWidget* owner) : QDialog(owner) {
    setObjectName("AdvertiseForm");
    setWindowTitle("Program");
}
