#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "core/records.h"

class LatestRequest;
class TileList;

// The service catalogue: one card per service (active first), the new-service and edit dialogs,
// and per service a menu with its materials and the switch between active and inactive. Every
// change asks the booking sync to run soon, so the online booking page learns the catalogue.
class ServicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServicesScreen(QWidget* parent = nullptr);

    static QString emptySentence();

private:
    QCoro::Task<> reload();
    void showServices(const QList<SalonService>& services);
    // A menu entry chosen on the service's card.
    void choose(const SalonService& service, const QString& value);
    QCoro::Task<> add();
    QCoro::Task<> edit(SalonService service);
    // Sets the service offered or not, as the entry chosen said.
    QCoro::Task<> setActive(qint64 serviceId, bool active);
    QCoro::Task<> openMaterials(SalonService service);
    // Adds or overwrites the service, then asks for a sync and reloads; a failed write does neither.
    QCoro::Task<> write(SalonService service, bool added);

    TileList* m_list;
    QList<SalonService> m_services;  // as the list shows them, row by row
    LatestRequest* m_request;
};
