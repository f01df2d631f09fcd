#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// Reads the customer off the UI thread and pushes the profile on screen's navigator. Answers, once
// the profile is closed, whether it was shown: a customer deleted meanwhile, a failed read or a
// screen gone by then shows nothing.
QCoro::Task<bool> openCustomerProfile(QWidget* screen, qint64 customerId);
