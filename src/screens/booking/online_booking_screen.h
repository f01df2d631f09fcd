#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "core/json.h"
#include "core/records.h"
#include "screens/booking/booking_settings_form.h"
#include "services/booking_sync_settings.h"
#include "ui/check_list.h"

class BookingJobChain;
class BookingReviewList;
class MessageLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The salon's page on the booking service: the booking settings with the public profile, saved on
// their own 600 ms after the last edit once the salon has connected (and saved once more on
// closing), the one action that saves, tests the connection and syncs, the booking links, the
// deposit reports awaiting review and the connection status. In shared-account mode another device
// may change the settings: a change of the shared account reloads the form unless an edit is
// pending, and closing writes only a pending edit, so stale values never overwrite the other's.
class OnlineBookingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{600};

    explicit OnlineBookingScreen(QWidget* parent = nullptr);
    ~OnlineBookingScreen() override;

    // What the form holds now, the text fields as typed.
    BookingSettingsForm form() const;
    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    // Automatic saves and saves on closing not yet done, of every screen (they outlive it).
    static int savesUnderWay();
    // The line under the main button (empty until the first save-and-sync).
    QString message() const;
    // The status card's title and text.
    QString statusTitle() const;
    QString statusText() const;
    // Whether the form holds an edit not yet written (or still being written).
    bool isEditPending() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int kFormParts = 4;
    // Makes the form's next part: the first with the screen, the others a part a turn from the turn
    // after the screen first shows.
    void makeFormPart();
    bool formMade() const { return m_formParts == kFormParts; }
    // Made and its first read shown (or failed): it stands whole (see Navigator::holdUntilWhole).
    void standWholeOnceRead();
    void makeSwitch(QVBoxLayout* column);
    void makeHead(QVBoxLayout* column);
    void makeLinksAndServices(QVBoxLayout* column);
    void makeReviewsAndPayments(QVBoxLayout* column);
    QWidget* profileCard(QWidget* parent);
    QWidget* linkCard(QWidget* parent);
    QWidget* customerLinkCard(QWidget* parent);
    QWidget* servicesSection(QWidget* parent);
    QWidget* reviewCard(QWidget* parent);
    QWidget* paymentCard(QWidget* parent);
    QWidget* statusCard(QWidget* parent);
    QLineEdit* addLine(QVBoxLayout* column, const QString& name, const QString& label, const QString& hint,
                       bool leftToRight = false);
    QCheckBox* addSwitch(QVBoxLayout* column, const QString& name, const QString& label,
                         const QString& subtitle);

    // What a load reads: the catalogue and the booking settings.
    using Loaded = std::pair<QList<SalonService>, BookingSettings>;
    QCoro::Task<> load();
    void showLoaded(const Loaded& loaded);
    // The shared account's data changed: the form is read again unless an edit is pending.
    void sharedChanged();
    void showForm(const BookingSettingsForm& form);
    void fillCities();
    void showServices();
    void showLinks();
    void showPaymentFields();
    void showStatus();
    void setBusy(bool busy);

    // Restarts the wait of the automatic save.
    void changed();
    void saveWhenDue();
    // Whether an automatic save (or the save on closing) may write: connected, the link id unchanged
    // and the salon placed when online booking is on; in shared-account mode also edited.
    bool mayAutoSave() const;
    QCoro::Task<> saveLocalSettings(BookingSettingsForm form);
    QCoro::Task<> sync();
    QCoro::Task<> refreshStatus();
    // Shared-account mode: the deposit reports from the booking service's inbox; saves no setting.
    QCoro::Task<> refreshPayments();
    QCoro::Task<> decideBooking(Json entry, bool approve);
    void openLink(const QString& link);
    void shareLink();

    BookingSettingsForm m_state;  // everything but the text fields
    // The form as last read or written successfully.
    BookingSettingsForm m_stored;
    QList<CheckChoice> m_activeServices;  // id, title over duration
    QList<QLineEdit*> m_fields;
    QComboBox* m_province = nullptr;
    QComboBox* m_city = nullptr;
    QComboBox* m_cancel = nullptr;
    QCheckBox* m_enabled = nullptr;
    QCheckBox* m_allServices = nullptr;
    QCheckBox* m_payCard = nullptr;
    QCheckBox* m_payBank = nullptr;
    QCheckBox* m_payGateway = nullptr;
    QWidget* m_cardFields = nullptr;
    QWidget* m_bankFields = nullptr;
    CheckList* m_services = nullptr;
    QLabel* m_workerLink = nullptr;
    QPushButton* m_openLink = nullptr;
    QPushButton* m_shareLink = nullptr;
    QWidget* m_customerCard = nullptr;
    QLabel* m_customerLink = nullptr;
    QPushButton* m_syncButton = nullptr;
    MessageLabel* m_message = nullptr;
    QToolButton* m_refreshReviews = nullptr;
    BookingReviewList* m_reviews = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusTitle = nullptr;
    MessageLabel* m_statusText = nullptr;
    QTimer* m_saveTimer = nullptr;
    // The form's column; the widgets of a part stay null until the part is made.
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_form = nullptr;
    int m_formParts = 0;  // made
    QTimer* m_makeFormPart = nullptr;
    std::optional<Loaded> m_waitingAnswer;  // read before the form was made
    bool m_firstReadEnded = false;

    bool m_loaded = false;
    bool m_busy = false;
    bool m_filling = false;  // controls set by the screen, not by the user
    QString m_savedSlug;
    std::optional<QString> m_lastSync;
    std::optional<QString> m_lastResult;
    std::optional<QString> m_lastError;
    Json m_reviewList = Json::array();
    // Outlives the screen: the save on closing lands after it has gone, behind earlier saves.
    std::shared_ptr<BookingJobChain> m_saves;
};
