#pragma once

#include <QObject>
#include <functional>

class ChangeCounter;
class QWidget;

// What a screen of shared-account mode mixes in: whenever the shared account's data changed (the
// running mode's sharedRevision), the screen reloads what it shows: at once while it is shown, and
// when it is shown again otherwise. Owned by the screen; it stops listening when the screen goes.
class SharedRefresh : public QObject {
    Q_OBJECT
public:
    SharedRefresh(QWidget* screen, ChangeCounter& revision, std::function<void()> reload);

    // In shared-account mode, watches the running mode's sharedRevision; local mode has nothing to
    // watch (only this device writes there, and each screen reloads after its own writes): nullptr.
    static SharedRefresh* attach(QWidget* screen, std::function<void()> reload);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();

    QWidget* m_screen;
    std::function<void()> m_reload;
    bool m_stale = false;
};
