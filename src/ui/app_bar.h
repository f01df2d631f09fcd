#pragma once

#include <QFrame>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QToolButton;

// The bar at the top of a page: a back button while the page lies above another one in its
// navigator (it pops the page without a value), the centred title and the page's actions at the
// end of the row.
class AppBar : public QFrame {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void addAction(QWidget* action);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title;
    QString m_titleText;
    QToolButton* m_back;
    QHBoxLayout* m_actions;
};

// Lays page out as a column with the app bar titled title on top; the page's body goes into the
// returned layout under it.
QVBoxLayout* addPageFrame(QWidget* page, const QString& title);
