#pragma once

#include <QWidget>

#include "core/json.h"

class QVBoxLayout;

// The deposit reports (and failed imports) that wait for the salon: one card per entry with its
// customer, deposit, payment way, tracking number and start, an approve button unless the import
// failed, and a reject button. The buttons only ask; the screen decides.
class BookingReviewList : public QWidget {
    Q_OBJECT
public:
    explicit BookingReviewList(QWidget* parent = nullptr);

    static QString emptySentence();
    // Who an entry stands for: its id as written (a text as it is, else its JSON), empty without one.
    static QString entryId(const Json& entry);
    // Cards for entries in place of those shown. The same entries read again (every sync reads them)
    // change nothing; the keyboard on a card's button comes back to that entry's button.
    void showEntries(const Json& entries);
    void setBusy(bool busy);
    // The cards' titles in order (customer • deposit).
    QStringList titles() const;

signals:
    void decisionAsked(const Json& entry, bool approve);

private:
    QWidget* card(const Json& entry);

    QVBoxLayout* m_column;
    Json m_shown;  // the entries the cards show
    bool m_busy = false;
};
