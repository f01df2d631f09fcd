#pragma once

#include <QWidget>

class QTabWidget;

// What the salon sells besides single services: packages, discount codes and, as the third tab,
// the customer club. The packages tab shows first.
class CommercialManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit CommercialManagementScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
};
