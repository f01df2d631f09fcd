/*
 * Fills a new combo box from paymentMethods(), keeping each code as item data behind its label.
 */
#include "ui/payment_method_box.h"

#include <QComboBox>

#include "ui/label_tables.h"

QComboBox* makePaymentMethodBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const CodeLabel& method : paymentMethods()) {
        box->addItem(method.label, method.code);
    }
    box->setCurrentIndex(0);
    return box;
}
