#pragma once

#include <QObject>

// A change counter: an integer starting at 0 that listeners watch; every publish() adds 1 and tells
// them. Screens reload on changed() instead of polling.
class ChangeCounter : public QObject {
    Q_OBJECT
public:
    explicit ChangeCounter(QObject* parent = nullptr) : QObject(parent) {}

    qint64 value() const { return m_value; }
    void publish() {
        ++m_value;
        emit changed(m_value);
    }

signals:
    void changed(qint64 value);

private:
    qint64 m_value = 0;
};
