#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "core/records.h"

class LatestRequest;
class CardList;

// The service catalogue: one card per service (active first), the new-service and edit dialogs,
// and per service a menu with its materials and the switch between active and inactive. Every
// change asks the booking sync to run soon, so the online booking page learns the catalogue.
class ServicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServicesScreen(QWidget* parent = nullptr);

    static QString emptySentence();
    // The edit dialog's refusal of a price it cannot read (instead of storing 0).
    static QString unreadablePriceSentence();

private:
    QCoro::Task<> reload();
    void showServices(const QList<SalonService>& services);
    QCoro::Task<> add();
    QCoro::Task<> edit(SalonService service);
    QCoro::Task<> toggle(SalonService service);
    QCoro::Task<> openMaterials(SalonService service);
    // Writes through work, then asks for a sync and reloads; a failed write does neither.
    template <class Work>
    QCoro::Task<> write(Work work);

    CardList* m_list;
    LatestRequest* m_request;
};
