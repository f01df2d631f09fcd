#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "app/shell_destinations.h"
#include "ui/icons.h"

class LatestRequest;
class Navigator;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One destination in the side panel: its icon and, when wide, its label; the selected one is
// highlighted in the primary colour.
class ShellNavEntry : public QAbstractButton {
    Q_OBJECT
public:
    ShellNavEntry(const QString& label, AppIconName icon, QWidget* parent);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setWide(bool wide);
    bool showsLabel() const { return m_wide; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppIconName m_icon;
    bool m_selected = false;
    bool m_wide = true;
    bool m_hovered = false;
};

// The frame of the application once a mode runs: the side panel with the fourteen destinations,
// a divider and the content column (review banner over the inner navigator). It drives the
// automatic booking sync: started with the shell, asked to run when the program comes back to the
// foreground, stopped when the shell goes away.
class DesktopShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1000;
    static constexpr int kCompactPanelWidth = 76;
    static constexpr int kWidePanelWidth = 224;

    explicit DesktopShell(QWidget* parent = nullptr);
    ~DesktopShell() override;

    ShellSection selected() const { return m_selected; }
    int inboxCount() const { return m_inboxCount; }
    bool isCompact() const { return m_compact; }
    Navigator* navigator() const { return m_navigator; }

signals:
    // A read of the review count ended (whether or not the count changed).
    void inboxRefreshed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSidePanel();
    QWidget* buildReviewBanner();
    void setCompact(bool compact);
    void select(ShellSection section);
    QCoro::Task<> refreshInbox();
    void setInboxCount(int count);

    QFrame* m_sidePanel = nullptr;
    QLabel* m_brandName = nullptr;
    QLabel* m_footer = nullptr;
    QList<ShellNavEntry*> m_entries;
    QVBoxLayout* m_entryList = nullptr;
    QScrollArea* m_entryScroll = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    Navigator* m_navigator = nullptr;
    LatestRequest* m_inboxRequest = nullptr;
    ShellSection m_selected = ShellSection::Home;
    int m_inboxCount = 0;
    bool m_compact = false;
};
