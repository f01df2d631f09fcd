#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "data/payments.h"
#include "ui/dialogs.h"

class LatestRequest;
class LoyaltyMemberModel;
class PlaceholderView;
class QLineEdit;
class QListView;

// The customer club: the rules dialog (spend per point, worth of a point) and every customer by
// name with their points, all balances read in one statement. Read again each time it is shown and
// after the rules are saved. Pushed on its own it has an app bar; as a tab it hides it.
class LoyaltyClubScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoyaltyClubScreen(QWidget* parent = nullptr);

    // As the commercial management screen's tab, under that screen's own app bar.
    void hideAppBar();

    QCoro::Task<> reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> settings();

    QWidget* m_appBar;
    PlaceholderView* m_placeholder;
    QListView* m_view;
    LoyaltyMemberModel* m_model;
    LatestRequest* m_request;
};

// The two rules of the club, prefilled. Numbers may be typed in Persian digits with separators;
// text that still cannot be read keeps the dialog open, and so does the store's refusal of a point
// worth nothing. A spend of 0 stays allowed: it switches earning off.
class LoyaltyRulesDialog : public FormDialog {
    Q_OBJECT
public:
    LoyaltyRulesDialog(qint64 spendPerPoint, qint64 pointValue, QWidget* parent);

    static QString unreadableSentence();

    // Whether the submit step saved the rules.
    bool saved() const { return m_saved; }

private:
    QCoro::Task<bool> submit();

    QLineEdit* m_spend;
    QLineEdit* m_value;
    bool m_saved = false;
};
