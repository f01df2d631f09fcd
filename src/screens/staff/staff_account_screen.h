#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/let_go.h"
#include "data/staff_accounting.h"
#include "ui/tile_list.h"

class AppDatabase;
class LatestRequest;
class LongPage;
class PlaceholderView;
class QPushButton;
class QVBoxLayout;

// One staff member's account: the balance (what the salon owes the member, or the rent a chair
// renter owes), what fell due and what was paid, the monthly contracts, the entries and the
// settlements, with the three actions: start a contract, set its last day, settle. One action
// runs at a time; its buttons are disabled meanwhile.
class StaffAccountScreen : public QWidget {
    Q_OBJECT
public:
    StaffAccountScreen(qint64 staffId, const QString& name, QWidget* parent = nullptr);

    // The balance card's title for the balance of a chair renter (rent) or of another member.
    static QString balanceTitle(qint64 balance, bool rent);
    bool isBusy() const { return m_busy; }

private:
    // The statement read, with the cards of its lists.
    struct Account {
        StaffStatement statement;  // without its entries: their cards stand for them
        QList<TileRow> contracts;
        QList<TileRow> entries;
        QList<TileRow> settlements;
    };

    QCoro::Task<> reload();
    void showAccount(const Account& account);
    // Runs one account action: nothing while another runs; reloads after success; shows a failure.
    QCoro::Task<> act(std::function<void(AppDatabase&)> action);
    void error(const QString& text);
    void setBusy(bool busy);
    QCoro::Task<> endContract();
    QCoro::Task<> contract(Row staff);
    QCoro::Task<> settle(qint64 balance, bool rent);

    qint64 m_staffId;
    PlaceholderView* m_placeholder;
    LongPage* m_page;
    QVBoxLayout* m_head;  // the figures, the actions and the notes, made anew with each statement
    TileListView* m_contracts;
    QWidget* m_rentNote;
    TileListView* m_entries;
    QWidget* m_noSettlements;
    TileListView* m_settlements;
    LatestRequest* m_request;
    QList<QPushButton*> m_actions;
    FreedElsewhere<std::optional<Account>> m_account;  // the one shown: years of entries
    bool m_busy = false;
};
