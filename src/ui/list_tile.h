#pragma once

#include <QFrame>
#include <QList>
#include <QToolButton>

#include "ui/icons.h"

class QLabel;
class QMenu;
class QPainter;

// A card holding one row of a list: an optional leading widget, the title over a subtitle (both
// plain text) and an optional trailing widget. A click, or Enter or Space while it has the focus,
// emits clicked(). A card that acts (something listens to clicked()) takes the keyboard and shows
// the pointer's hand; one that only shows a figure does neither. In a list of cards (see markList())
// the arrows move between the cards.
class ListTile : public QFrame {
    Q_OBJECT
public:
    explicit ListTile(QWidget* parent = nullptr);

    void setLeading(QWidget* widget);
    void setTrailing(QWidget* widget);
    // An icon at the end, size pixels, in the subdued text colour (a tune mark: the card opens an
    // editor); returns its label.
    QLabel* setTrailingIcon(AppIconName icon, int size);
    // A chevron in the reading direction at the end: the card opens a page.
    void setChevron();
    void setTitle(const QString& text);
    void setSubtitle(const QString& text);
    QString title() const;
    QString subtitle() const;

signals:
    void clicked();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class QHBoxLayout* m_row;
    QLabel* m_title;
    QLabel* m_subtitle;
    QString m_titleText;
    QString m_subtitleText;
    bool m_pressed = false;
};

// A round badge with an icon, on the theme's secondary container colour.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(AppIconName icon, QWidget* parent = nullptr, int diameter = 40);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconName m_icon;
    int m_diameter;
};

// Paints the avatar's badge into circle (the list delegates draw it without a widget).
void paintAvatar(QPainter& painter, const QRect& circle, AppIconName icon, qreal devicePixelRatio);

// The "more" button at the end of a row: a click opens its menu with popup() (no nested event
// loop); choosing an entry emits chosen() with the entry's value.
class PopupMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit PopupMenuButton(QWidget* parent = nullptr);

    // An entry whose action is named after its value, so it can be found.
    void addEntry(const QString& value, const QString& label);
    QMenu* popupMenu() const { return m_menu; }
    // The entries' values in menu order.
    QStringList values() const;

signals:
    void chosen(const QString& value);

private:
    void showMenu();

    QMenu* m_menu;
};
