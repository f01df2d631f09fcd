/*
 * Shows the customers through one model shared by a list view and a table view, and opens their
 * profiles. reload() queries for the search text and hands the answer to showCustomers(), which
 * fills the model and then picks between the views and a placeholder sentence. updateLayout()
 * decides which of the two views is in front, from the app mode and the window's width. Typing in
 * the search reads the first page afresh, while adding a customer and closing a profile end in
 * reload(true), which keeps the place in the list.
 */
#include "screens/customers/customers_screen.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "data/app_database.h"
#include "data/customers.h"
#include "screens/customers/customer_delegates.h"
#include "screens/customers/customer_list_model.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/customers/new_customer_dialog.h"
#include "services/mode_context.h"
#include "ui/app_bar.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/row_button.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"
#include "ui/view_place.h"

using namespace Qt::StringLiterals;

CustomersScreen::CustomersScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"مشتریان"_s);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"customerSearch"_s);
    m_search->setPlaceholderText(u"جستجو با نام یا شماره تماس"_s);
    m_search->addAction(appIcon(AppIconName::Search, AppTheme::current().onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    body->addWidget(m_search);

    m_model = new CustomerListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(u"customerList"_s);
    m_list->setModel(m_model);
    m_list->setModelColumn(CustomerListModel::Name);
    m_list->setUniformItemSizes(true);  // one height for every row keeps 100,000 rows cheap
    m_list->setItemDelegate(new CustomerTileDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_table = new QTableView(this);
    m_table->setObjectName(u"customerTable"_s);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CustomerTableDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(CustomerTableDelegate::kRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // AlignAbsolute keeps the headings on the right edge; without it Qt mirrors AlignRight to the
    // left in a right-to-left layout.
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | Qt::AlignRight);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab from a row reaches its file link, which Enter opens as it does the row.
    setRowButtonColumn(m_table, CustomerListModel::File);

    m_views = new QStackedWidget(this);
    m_views->addWidget(m_list);
    m_views->addWidget(m_table);
    m_placeholder = new PlaceholderView(this);
    m_placeholder->setObjectName(u"customerPlaceholder"_s);
    m_placeholder->setContent(m_views);
    // There is no waiting state: the sentence shows until the first answer arrives.
    m_placeholder->showEmpty(emptySentence());
    body->addWidget(m_placeholder, 1);
    layout->addLayout(body, 1);

    auto* addButton = new FloatingActionButton(AppIconName::Add, u"مشتری جدید"_s, this);
    addButton->setObjectName(u"newCustomerButton"_s);
    // The list ends above the button, so its last row (and that row's link) stays clear of it.
    body->setContentsMargins(16, 16, 16, addButton->reach());

    // Has to exist before the first reload() below, which passes it on.
    m_request = new LatestRequest(this);
    // Each change of the text starts a read without waiting for the one before, so a slow answer
    // for "a" may arrive after the one for "ab"; m_request is what keeps it from being shown.
    connect(m_search, &QLineEdit::textChanged, this, [this] { startTask(this, reload()); });
    connect(addButton, &QPushButton::clicked, this, [this] { startTask(this, add()); });
    // clicked serves the mouse and activated the Enter key. The casts give the braced list one
    // element type, as the two views are of different classes.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_table)}) {
        connect(view, &QAbstractItemView::clicked, this,
                [this](const QModelIndex& index) { startTask(this, openProfile(index.row())); });
        connect(view, &QAbstractItemView::activated, this,
                [this](const QModelIndex& index) { startTask(this, openProfile(index.row())); });
    }
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload(true)); });
}

QString CustomersScreen::emptySentence() {
    return u"هنوز مشتری ثبت نشده است."_s;
}

// Asks the stack itself, so the answer cannot differ from what updateLayout() last put in front.
bool CustomersScreen::showsTable() const {
    return m_views->currentWidget() == m_table;
}

void CustomersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

// The screen may have been resized before it was placed in its final window, when window() was
// another widget, so the choice of view is made again on show.
void CustomersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLayout();
}

// Outside the shared account a window 719 pixels wide gets the list and one of 720 the table.
// Switching needs no new read because both views show m_model, but the current row and scroll
// position belong to each view.
void CustomersScreen::updateLayout() {
    // The breakpoint is the window's width, not this column's; the shared account lists at every width.
    const bool table =
        ModeContext::current().mode() != AppMode::SharedAccount && window()->width() >= kTableFrom;
    m_views->setCurrentWidget(table ? static_cast<QWidget*>(m_table) : m_list);
}

QCoro::Task<> CustomersScreen::reload(bool keepPlace) {
    // Copied once, so that the rows and the query later given to the model belong together even if
    // the field changes during the read.
    const QString query = m_search->text();
    // With a page size of 50, say, 120 rows shown are read again as 120, and 10 rows shown still
    // ask for 50.
    const int limit = keepPlace ? std::max(m_model->pageSize(), m_model->rowCount()) : m_model->pageSize();
    // A failed query shows the empty-list sentence.
    return loadLatestOrEmpty(
        m_request,
        [query, limit](AppDatabase& db) {
            return CustomerStore(db).customerPage(query, std::nullopt, limit);
        },
        [this, query, limit, keepPlace](QList<Customer> customers) {
            showCustomers(query, std::move(customers), limit, keepPlace);
        });
}

// asked is the limit the read used; it can exceed one page when the place is kept, so it travels
// with the rows instead of being taken as pageSize().
void CustomersScreen::showCustomers(const QString& query, QList<Customer> firstPage, int asked,
                                    bool keepPlace) {
    if (keepPlace) {
        // Both views are passed, the hidden one too, since either may be in front after the next
        // resize. The lambda captures by reference and moves firstPage out, so it must run within
        // this call and only once.
        resetKeepingPlace({m_list, m_table},
                          [&] { m_model->showFirstPage(query, std::move(firstPage), asked); });
    } else {
        m_model->showFirstPage(query, std::move(firstPage), asked);
    }
    // Counted after the model is filled. A search of spaces alone is treated as no search and gets
    // the empty-list sentence, not the no-match one.
    if (m_model->rowCount() == 0) {
        m_placeholder->showEmpty(query.trimmed().isEmpty() ? emptySentence()
                                                           : CustomerListModel::noMatchSentence());
    } else {
        m_placeholder->showContent();
    }
}

QCoro::Task<> CustomersScreen::add() {
    auto* dialog = new NewCustomerDialog(this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    // Taken out of the dialog before the write, so the database lambda holds a plain record and
    // touches no widget.
    const Customer customer = dialog->customer();
    // A failed save shows no message and does not reload. The list read again stays where the desk
    // was in it, the new customer in its place by name.
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        this, [customer](AppDatabase& db) { return CustomerStore(db).addCustomer(customer); },
        [this] { startTask(this, reload(true)); });
    co_await std::move(written);
}

// Suspends until the profile is closed. A row outside the model, such as -1 from an invalid index,
// is ignored.
QCoro::Task<> CustomersScreen::openProfile(int row) {
    Navigator* navigator = Navigator::of(this);
    // A click that also activates the row opens one profile, not two.
    if (row < 0 || row >= m_model->rowCount() || !navigator || m_profileOpen) {
        co_return;
    }
    // The screen may be destroyed while the profile is open, so its members are touched after the
    // wait only if this pointer still holds.
    QPointer<CustomersScreen> self(this);
    // Set before the push, so that a second signal arriving during the wait finds it. The customer
    // is also read from the row now, because a reload meanwhile could put another customer there.
    m_profileOpen = true;
    QCoro::Task<QVariant> closed = navigator->push(new CustomerProfileScreen(m_model->customerAt(row)));
    co_await std::move(closed);
    if (self) {
        m_profileOpen = false;
        // Where the desk was: the rows down to the one opened, which is current again.
        startTask(this, reload(true));
    }
}
