#pragma once

#include <optional>

#include "core/records.h"
#include "ui/dialogs.h"

class QLineEdit;

// The new-service and the edit dialog: title, category with its help line, base price and
// duration. The edit dialog refuses a price it cannot read instead of storing 0.
class ServiceDialog : public FormDialog {
public:
    // A new service when edited is nothing.
    explicit ServiceDialog(QWidget* parent, std::optional<SalonService> edited = std::nullopt);

    // The edit dialog's refusal of a price it cannot read.
    static QString unreadablePriceSentence();

    // The service the answers describe: a new one active, an edited one keeping its id and state.
    // An unreadable price is 0 for a new service and the stored price for an edited one; an
    // unreadable duration is 60.
    SalonService service() const;

private:
    std::optional<SalonService> m_edited;
    QLineEdit* m_title;
    QLineEdit* m_category;
    QLineEdit* m_price;
    QLineEdit* m_duration;
};
