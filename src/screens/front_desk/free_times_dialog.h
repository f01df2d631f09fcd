#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QStringList>

#include "core/records.h"
#include "core/row.h"
#include "ui/dialogs.h"

class FlowLayout;
class LatestRequest;
class PlaceholderView;
class QComboBox;

// The free start times of one day for a chosen staff member and service; books nothing. Only the
// answer to the latest choice is shown.
class FreeTimesDialog : public FormDialog {
    Q_OBJECT
public:
    // staff: active staff rows; services: active services; neither empty.
    FreeTimesDialog(QDate day, Rows staff, QList<SalonService> services, QWidget* parent);

    QComboBox* staffBox() const { return m_staffBox; }
    QComboBox* serviceBox() const { return m_serviceBox; }
    bool isLoading() const { return m_loading; }
    // The chips' texts, in order.
    QStringList freeTimes() const;

    static QString emptySentence();

private:
    QCoro::Task<> load();
    void showTimes(const QList<QDateTime>& times);

    QDate m_day;
    Rows m_staff;
    QList<SalonService> m_services;
    QComboBox* m_staffBox;
    QComboBox* m_serviceBox;
    PlaceholderView* m_placeholder;
    QWidget* m_chips;
    FlowLayout* m_flow;
    LatestRequest* m_request;
    bool m_loading = true;
};

// A service as the drop-downs list it: title, " • ", minutes and " دقیقه".
QString serviceChoiceText(const SalonService& service);
