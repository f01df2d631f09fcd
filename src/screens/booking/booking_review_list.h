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
    void showEntries(const Json& entries);
    void setBusy(bool busy);
    // The cards' titles in order (customer • deposit).
    QStringList titles() const;

signals:
    void decisionAsked(const Json& entry, bool approve);

private:
    QWidget* card(const Json& entry);

    QVBoxLayout* m_column;
    bool m_busy = false;
};
