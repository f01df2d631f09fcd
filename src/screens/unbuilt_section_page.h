#pragma once

#include <QWidget>

// The page of a section whose screen is not built yet: its label as the title and one centred
// sentence saying so.
class UnbuiltSectionPage : public QWidget {
    Q_OBJECT
public:
    explicit UnbuiltSectionPage(const QString& label, QWidget* parent = nullptr);

    static QString sentence();
};
