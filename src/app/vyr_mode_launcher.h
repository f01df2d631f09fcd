#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "data/app_database.h"

class BeautySalonApp;
class BusyIndicator;
class MessageLabel;
class QPushButton;

// The first screen of every start: asks in which mode to run. Once a mode is chosen the launcher
// shows that mode's app root in its place for the rest of the run.
class VyrModeLauncher : public QWidget {
    Q_OBJECT
public:
    explicit VyrModeLauncher(QWidget* parent = nullptr);

    // Carries out one choice (true: shared-account mode). Ignored while another one runs.
    QCoro::Task<> choose(bool shared);

    // The failure of the start (the local database could not be opened), shown like a failed choice.
    void setErrorText(const QString& text);

    std::optional<AppMode> mode() const { return m_mode; }
    QString errorText() const { return m_errorText; }
    bool isBusy() const { return m_busy; }
    BeautySalonApp* app() const { return m_app; }

private:
    QWidget* buildChoiceScreen();
    void setBusy(bool busy);
    // Runs mode, its first screen taking the keyboard (its mark shown when marked).
    void setMode(AppMode mode, bool marked);

    QPointer<QWidget> m_choiceScreen;
    QPushButton* m_localButton = nullptr;
    QPushButton* m_sharedButton = nullptr;
    MessageLabel* m_error = nullptr;
    BusyIndicator* m_progress = nullptr;
    BeautySalonApp* m_app = nullptr;
    std::optional<AppMode> m_mode;
    QString m_errorText;
    bool m_busy = false;
};
