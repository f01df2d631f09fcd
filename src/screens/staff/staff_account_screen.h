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
class ListTile;
class LongPage;
class PlaceholderView;
class QLabel;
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

    // The head's figures, actions and notes, made with the first statement and kept after it: a
    // statement read again changes what they show, never the widgets the keyboard is on.
    struct Head {
        ListTile* balance = nullptr;
        ListTile* due = nullptr;
        ListTile* paid = nullptr;
        QPushButton* settle = nullptr;
        QLabel* note = nullptr;
        ListTile* missingContract = nullptr;
        QPushButton* startContract = nullptr;
        QPushButton* endContract = nullptr;
    };

    QCoro::Task<> reload();
    void makeHead();
    void showAccount(const Account& account);
    // Runs one account action: nothing while another runs; reloads after success; shows a failure.
    QCoro::Task<> act(std::function<void(AppDatabase&)> action);
    void error(const QString& text);
    void setBusy(bool busy);
    QCoro::Task<> endContract();
    QCoro::Task<> contract();
    QCoro::Task<> settle();

    qint64 m_staffId;
    PlaceholderView* m_placeholder;
    LongPage* m_page;
    QVBoxLayout* m_headLayout;
    Head m_head;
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
