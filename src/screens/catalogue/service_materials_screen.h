#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"
#include "ui/dialogs.h"

class CardList;
class LatestRequest;
class QLineEdit;

// How much of each active material one performance of a service uses: what marking one of its
// appointments done takes out of stock. Optional: a material without a quantity is not consumed.
class ServiceMaterialsScreen : public QWidget {
    Q_OBJECT
public:
    ServiceMaterialsScreen(qint64 serviceId, const QString& serviceTitle, QWidget* parent = nullptr);

    static QString emptySentence();
    static QString noteSentence();
    // The tile's subtitle for a row of serviceMaterials().
    static QString materialSubtitle(const Row& material);

private:
    QCoro::Task<> reload();
    void showMaterials(const Rows& materials);
    QWidget* materialTile(const Row& material);
    QCoro::Task<> edit(Row material);

    qint64 m_serviceId;
    CardList* m_list;
    LatestRequest* m_request;
};

// The quantity of one material for the service: its stock, and the quantity (prefilled).
class MaterialQuantityDialog : public FormDialog {
    Q_OBJECT
public:
    MaterialQuantityDialog(const Row& material, QWidget* parent);

    QString quantityText() const;

private:
    QLineEdit* m_quantity;
};
