#pragma once

#include <optional>

#include "core/records.h"
#include "ui/dialogs.h"

class QLineEdit;

// The new-service and the edit dialog: title, category with its help line, base price and
// duration. Amounts may be typed in Persian digits with separators; what cannot be stored as typed
// (an unreadable or negative price, a duration outside 1 to 1440 minutes, an edited title left empty)
// keeps the dialog open with its reason.
class ServiceDialog : public FormDialog {
public:
    // A new service when edited is nothing.
    explicit ServiceDialog(QWidget* parent, std::optional<SalonService> edited = std::nullopt);

    // The refusal of a price that cannot be read.
    static QString unreadablePriceSentence();

    // The service the answers describe: a new one active, an edited one keeping its id and state;
    // an empty price is 0 and an empty duration 60.
    SalonService service() const;

private:
    // Why the answers cannot be saved, or nothing.
    std::optional<QString> refusal() const;

    std::optional<SalonService> m_edited;
    QLineEdit* m_title;
    QLineEdit* m_category;
    QLineEdit* m_price;
    QLineEdit* m_duration;
};
