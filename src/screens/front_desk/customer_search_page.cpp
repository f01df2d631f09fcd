/*
 * Searches customers as the user types and hands the chosen one back. Each text change starts a
 * search whose rows fill the model and switch the placeholder between the list and the empty
 * sentence. A click, an activated row or Enter on a single match ends in choose(), which emits the
 * customer and pops the page with its id. Two flags link Enter to the search: one remembers the
 * wish to take the only match, the other says that rows are still awaited.
 */
#include "screens/front_desk/customer_search_page.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/app_database.h"
#include "data/customers.h"
#include "screens/customers/customer_delegates.h"
#include "screens/customers/customer_list_model.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/latest_request.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

CustomerSearchPage::CustomerSearchPage(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, QString());
    m_query = new QLineEdit(this);
    m_query->setObjectName(u"customerQuery"_s);
    auto* clear = new QToolButton(this);
    clear->setObjectName(u"clearQueryButton"_s);
    clear->setToolTip(u"پاک کردن جستوجو"_s);
    clear->setIcon(appIcon(AppIconName::Close, AppTheme::current().onSurface));
    if (auto* bar = findChild<AppBar*>()) {
        bar->addAction(clear);
    }

    m_model = new CustomerListModel(this, CustomerListModel::kPageSize, CustomerMatch::Normalised);
    m_list = new QListView(this);
    m_list->setObjectName(u"customerSearchList"_s);
    m_list->setModel(m_model);
    m_list->setModelColumn(CustomerListModel::Name);
    // The view may measure one row and use its size for the rest, so the delegate has to keep its
    // rows equally tall.
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new CustomerTileDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_placeholder = new PlaceholderView(this);
    m_placeholder->setContent(m_list);
    m_placeholder->showProgress();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->addWidget(m_query);
    body->addWidget(m_placeholder, 1);
    layout->addLayout(body, 1);

    m_request = new LatestRequest(this);
    connect(m_query, &QLineEdit::textChanged, this, [this] {
        // An Enter pressed for the earlier text must not pick a customer for the new one.
        m_chooseSingleMatch = false;
        startTask(this, search());
    });
    // Enter takes the only match (once the answer to the typing is in); Down goes to the list.
    connect(m_query, &QLineEdit::returnPressed, this, [this] {
        m_chooseSingleMatch = true;
        chooseSingleMatch();
    });
    m_query->installEventFilter(this);
    connect(clear, &QToolButton::clicked, m_query, &QLineEdit::clear);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });
    // The empty starting query sends no textChanged, so the first search is started here; without
    // it the progress would stay until the user types.
    startTask(this, search());
    // Typing goes to the query as soon as the page shows.
    Navigator::setTypingField(this, m_query);
}

bool CustomerSearchPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_query && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        // Returning true keeps Down from the line edit. With no rows the key takes its usual way
        // and the keyboard stays in the query.
        m_list->setFocus(Qt::TabFocusReason);
        m_list->setCurrentIndex(m_model->index(0, CustomerListModel::Name));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs both on Enter and when rows arrive, so either may come first: Enter during a search only
// leaves the wish set, and if the answer then holds one row, that row is chosen.
void CustomerSearchPage::chooseSingleMatch() {
    if (m_chooseSingleMatch && !m_searching && m_model->rowCount() == 1) {
        m_chooseSingleMatch = false;
        choose(0);
    }
}

QString CustomerSearchPage::emptySentence() {
    return CustomerListModel::noMatchSentence();
}

QStringList CustomerSearchPage::shownNames() const {
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        names.append(m_model->customerAt(row).name());
    }
    return names;
}

QCoro::Task<> CustomerSearchPage::search() {
    // Set before the read starts, so that Enter can't act on the rows of the previous query.
    m_searching = true;
    // A failed search shows the not-found sentence.
    return loadLatestOrEmpty(
        m_request,
        [query = m_query->text(), limit = m_model->pageSize()](AppDatabase& db) {
            return CustomerStore(db).customerPage(query, std::nullopt, limit, CustomerMatch::Normalised);
        },
        [this, query = m_query->text()](QList<Customer> customers) {
            // The query captured with the request goes along with its rows, as the field may hold
            // other text by now.
            m_model->showFirstPage(query, std::move(customers));
            if (m_model->rowCount() == 0) {
                m_placeholder->showEmpty(emptySentence());
            } else {
                m_placeholder->showContent();
            }
            // Cleared only once the model holds the new rows, because the call below counts them.
            m_searching = false;
            chooseSingleMatch();
        });
}

void CustomerSearchPage::choose(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    // The signal goes out before the page is popped. The page's result is the customer's id, or 0
    // for a customer without one; outside a navigator the signal is the only answer.
    emit customerChosen(m_model->customerAt(row));
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop(m_model->customerAt(row).id().value_or(0));
    }
}
