#pragma once

class QComboBox;
class QWidget;

// The drop-down of payment methods in their listed order, cash chosen; each entry's data is its code.
QComboBox* makePaymentMethodBox(QWidget* parent);
