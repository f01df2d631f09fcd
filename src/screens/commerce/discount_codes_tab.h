#pragma once

#include "core/row.h"
#include "screens/commerce/list_tab.h"

// The discount codes, the return campaign's coupons among them with their customer and state, and
// the new-code dialog.
class DiscountCodesTab : public ListTab {
    Q_OBJECT
public:
    explicit DiscountCodesTab(QWidget* parent = nullptr);

    static QString emptySentence();
    // The card's subtitle: the value, then for a campaign coupon its customer and state.
    static QString codeSubtitle(const Row& code);

    QCoro::Task<> reload() override;

private:
    void showCodes(const Rows& codes);
    QCoro::Task<> add();
};
