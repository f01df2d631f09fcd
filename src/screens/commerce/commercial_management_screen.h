#pragma once

#include <QWidget>

class DiscountCodesTab;
class PackagesTab;
class QTabWidget;

// What the salon sells besides single services: packages, discount codes and, as the third tab,
// the customer club. The packages tab shows first; the others are made as they are first chosen.
class CommercialManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit CommercialManagementScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

private:
    // Makes the tab at index in its holder, unless it is made.
    void makeTab(int index);

    QTabWidget* m_tabs;
    PackagesTab* m_packages;
    DiscountCodesTab* m_codes = nullptr;
    QWidget* m_club = nullptr;
};
