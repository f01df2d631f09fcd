#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>

#include "core/records.h"
#include "core/row.h"
#include "data/catalogue.h"
#include "ui/tile_list.h"

class AppBar;
class LatestRequest;
class LongPage;
class QLabel;
class QToolButton;
class QVBoxLayout;
struct CustomerCrmSummary;

// The file of one customer: contact details, the CRM card with the follow-up reminder, care notes,
// financial tiles, club points, packages, visits and payments, each section read on its own off the
// UI thread and shown as it arrives; and the profile's actions (package sale, debt settlement, club
// explanation, CRM notes, customer edit), after each of which every section is read again.
class CustomerProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerProfileScreen(const Customer& customer, QWidget* parent = nullptr);

    // The record the contact card and the app bar show.
    const Customer& customer() const { return m_customer; }

    static QString historyEmptySentence();
    static QString paymentsEmptySentence();
    // The CRM card's follow-up line for days since the last completed visit (empty when not due).
    static QString followupLine(qint64 days, qint64 followupDays);

    // Reads every section again.
    void reload();
    // Shared-account mode: a package sale is running (a tap on the sale meanwhile does nothing).
    bool isSelling() const { return m_selling; }

private:
    // The visits' cards, and the appointment each opens.
    struct Visits {
        QList<TileRow> cards;
        QList<qint64> appointments;
    };

    // What the CRM card shows under its heading.
    struct CrmLines {
        QStringList chips;
        QString lastVisit;
        QString followup;
        QString favourites;

        bool operator==(const CrmLines&) const = default;
    };
    static CrmLines crmLinesOf(const CustomerCrmSummary& summary);

    void showContact();
    void showCrm(const CustomerCrmSummary& summary);
    void showCareNotes(const Row& profile);
    void showFinancial(const Row& summary);
    void showPoints(qint64 points);
    void showPackages(const Rows& packages);
    // The open card's rows, of the packages shown.
    void fillPackageRows();
    void showHistory(Visits visits);
    void showPayments(QList<TileRow> payments);

    QCoro::Task<> sellPackage();
    // Reads the active packages and asks for a sale: the accepted one (already written when the
    // dialog writes), or nothing.
    QCoro::Task<std::optional<PackageSale>> askPackageSale(bool writes);
    QCoro::Task<> settleDebt();
    QCoro::Task<> editCrm();
    QCoro::Task<> edit();
    QCoro::Task<> editShared();
    QCoro::Task<> loyalty();
    QCoro::Task<> openInvoice(qint64 appointmentId);

    qint64 customerId() const { return m_customer.id().value_or(0); }

    Customer m_customer;
    AppBar* m_appBar = nullptr;
    QLabel* m_name;
    QLabel* m_phone;
    QLabel* m_note;
    QWidget* m_crmCard;
    QWidget* m_crmFigures;
    QVBoxLayout* m_crmBody;
    std::optional<CrmLines> m_crmLines;  // shown
    QWidget* m_careCard;
    QVBoxLayout* m_careBody;
    std::pair<QString, QString> m_careNotes;  // shown: the allergy and the service notes
    QLabel* m_total;
    QLabel* m_paid;
    QLabel* m_debt;
    QLabel* m_points;
    QWidget* m_packagesCard;
    QToolButton* m_packagesToggle;
    QWidget* m_packageRows;
    Rows m_packages;  // shown
    QWidget* m_historyEmpty;
    TileListView* m_visits;
    QList<qint64> m_visitAppointments;  // of the visits shown
    QWidget* m_paymentsEmpty;
    TileListView* m_payments;
    QList<LatestRequest*> m_requests;
    // Shared-account mode: a package sale is running.
    bool m_selling = false;
};
