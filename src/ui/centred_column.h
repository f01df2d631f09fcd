#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

// A column at most maxWidth wide, centred on a page that scrolls when the column does not fit:
// the start pages (the mode choice, the shared account's sign-in).
struct CentredColumn {
    QScrollArea* scroll;
    QWidget* column;
    QVBoxLayout* items;
};

CentredColumn makeCentredColumn(QWidget* parent, int maxWidth, int spacing);
