#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>
#include <optional>

#include "core/booking_slot.h"
#include "core/records.h"
#include "core/row.h"

class AppBar;
class AppointmentDayHistory;
class BusyIndicator;
class FlowLayout;
class LatestRequest;
class ListTile;
class MessageLabel;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class StartTimeBox;

// The booking form: customer (searched), service, staff member, date and a free start of the day's
// grid, with a note. A save pops the page with true. A date before today shows that day's history
// in place of the form, the choices kept.
class NewAppointmentScreen : public QWidget {
    Q_OBJECT
public:
    // Books initialDate, or today.
    explicit NewAppointmentScreen(std::optional<QDate> initialDate = std::nullopt, QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    bool isLoading() const { return m_loading; }
    bool isSlotsLoading() const { return m_slotsLoading; }
    bool showsHistory() const;
    std::optional<QDateTime> chosenStart() const { return m_chosenStart; }
    QString errorText() const;

    ListTile* customerTile() const { return m_customerTile; }
    QComboBox* serviceBox() const { return m_serviceBox; }
    QComboBox* staffBox() const { return m_staffBox; }
    QPlainTextEdit* noteField() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    QList<StartTimeBox*> startBoxes() const;
    AppointmentDayHistory* history() const { return m_history; }

    // The periodic check: a chosen start that is no longer after now is cleared, and every box
    // whose start has passed shows "زمان گذشته".
    void checkChosenStart();
    // The text under a box: "زمان گذشته" once its start is not after now, else the grid's reason.
    static std::optional<QString> blockingText(const BookingSlot& slot, const QDateTime& now);

    static QString missingListsSentence();
    static QString noFreeTimeSentence();
    static constexpr int kCheckMs = 30'000;

private:
    QCoro::Task<> load();
    QCoro::Task<> chooseCustomer();
    QCoro::Task<> pickDate();
    // Reads the grid again, the start cleared; keepShown leaves the starts shown until it comes.
    QCoro::Task<> refreshSlots(bool keepShown = false);
    QCoro::Task<> save();
    void chooseService(int index);
    void chooseStaff(int index);
    void render();
    void renderGrid();
    bool readyForSlots() const;

    QDate m_date;
    bool m_hasCustomers = false;
    QList<SalonService> m_services;
    Rows m_staff;
    std::optional<Customer> m_customer;
    std::optional<SalonService> m_service;
    std::optional<qint64> m_staffId;
    std::optional<QDateTime> m_chosenStart;
    QList<BookingSlot> m_slots;
    bool m_loading = true;
    bool m_slotsLoading = false;
    bool m_saving = false;
    QString m_error;

    AppBar* m_appBar;
    QStackedWidget* m_pages;
    QWidget* m_progressPage;
    QWidget* m_historyPage;
    QWidget* m_formPage;
    ListTile* m_pastDateTile;
    AppointmentDayHistory* m_history;
    ListTile* m_customerTile;
    QComboBox* m_serviceBox;
    QComboBox* m_staffBox;
    ListTile* m_dateTile;
    BusyIndicator* m_slotsProgress;
    QLabel* m_startHint;
    QWidget* m_boxes;
    FlowLayout* m_flow;
    QLabel* m_noFreeTime;
    MessageLabel* m_errorLabel;
    QLabel* m_missingLists;
    QPlainTextEdit* m_note;
    QPushButton* m_save;
    LatestRequest* m_loadRequest;
    LatestRequest* m_slotsRequest;
    QTimer* m_check;
};
