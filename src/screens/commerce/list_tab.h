#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

class CardList;
class LatestRequest;
class QPushButton;

// A tab of the commercial management screen: a full-width button (add icon, 12-pixel margin) over
// a card list that shows its empty sentence until the first answer and the failure of a load.
class ListTab : public QWidget {
    Q_OBJECT
public:
    ListTab(const QString& buttonText, const QString& listName, QWidget* parent);

    // Reads the list again.
    virtual QCoro::Task<> reload() = 0;

protected:
    CardList* list() const { return m_list; }
    LatestRequest* request() const { return m_request; }
    QPushButton* button() const { return m_button; }

private:
    CardList* m_list;
    LatestRequest* m_request;
    QPushButton* m_button;
};
