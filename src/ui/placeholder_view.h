#pragma once

#include <QWidget>

class MessageLabel;
class QBasicTimer;
class QStackedLayout;

// A spinning arc in the highlight colour; turns only while shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    ~BusyIndicator() override;
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QBasicTimer* m_timer;
    int m_angle = 0;
};

// A screen's content or, in its place, a centred progress indicator, an empty-list sentence or an
// error text (plain text).
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    enum class State { Content, Progress, Empty, Error };

    explicit PlaceholderView(QWidget* parent = nullptr);

    // The widget shown in the Content state (owned by the view).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    void showContent();
    void showProgress();
    void showEmpty(const QString& sentence);
    void showError(const QString& text);

    State state() const { return m_state; }
    QString message() const;
    // What holds the keyboard for a list whose last row went, where its screen has no stop left: the
    // sentence shown in its place (it shows the ring). Null while the view shows no sentence.
    QWidget* standIn() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showMessage(State state, const QString& text);
    // Shows the page of the state once the view has shown.
    void showPage();

    QStackedLayout* m_stack;
    QWidget* m_content = nullptr;
    QWidget* m_progress;
    MessageLabel* m_message;
    State m_state = State::Content;
    bool m_shown = false;
};
