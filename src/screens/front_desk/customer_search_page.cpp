#include "screens/front_desk/customer_search_page.h"

#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/customers/customer_delegates.h"
#include "screens/customers/customer_list_model.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

QString normalizeSearchText(const QString& text) {
    QString normal = text.trimmed().toLower();
    normal.replace(QChar(0x064A), QChar(0x06CC));
    normal.replace(QChar(0x0643), QChar(0x06A9));
    normal.replace(QChar(0x200C), QChar(u' '));
    return normal;
}

CustomerSearchPage::CustomerSearchPage(QList<Customer> customers, QWidget* parent)
    : QWidget(parent), m_customers(std::move(customers)) {
    QVBoxLayout* layout = addPageFrame(this, QString());
    m_query = new QLineEdit(this);
    m_query->setObjectName(u"customerQuery"_s);
    auto* clear = new QToolButton(this);
    clear->setObjectName(u"clearQueryButton"_s);
    clear->setIcon(appIcon(AppIconName::Close, AppTheme::current().onSurface));
    if (auto* bar = findChild<AppBar*>()) {
        bar->addAction(clear);
    }

    m_keys.reserve(m_customers.size());
    for (const Customer& customer : m_customers) {
        m_keys.append(normalizeSearchText(customer.name() + u' ' + customer.phone()));
    }

    m_model = new CustomerListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(u"customerSearchList"_s);
    m_list->setModel(m_model);
    m_list->setModelColumn(CustomerListModel::Name);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new CustomerTileDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_placeholder = new PlaceholderView(this);
    m_placeholder->setContent(m_list);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->addWidget(m_query);
    body->addWidget(m_placeholder, 1);
    layout->addLayout(body, 1);

    connect(m_query, &QLineEdit::textChanged, this, &CustomerSearchPage::filter);
    connect(clear, &QToolButton::clicked, m_query, &QLineEdit::clear);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });
    filter();
    m_query->setFocus();
}

QString CustomerSearchPage::emptySentence() {
    return u"مشتری پیدا نشد."_s;
}

QStringList CustomerSearchPage::shownNames() const {
    QStringList names;
    for (const int position : m_shown) {
        names.append(m_customers.at(position).name());
    }
    return names;
}

void CustomerSearchPage::filter() {
    const QString query = normalizeSearchText(m_query->text());
    m_shown.clear();
    QList<Customer> shown;
    for (int i = 0; i < m_customers.size(); ++i) {
        if (m_keys.at(i).contains(query)) {
            m_shown.append(i);
            shown.append(m_customers.at(i));
        }
    }
    m_model->setCustomers(std::move(shown));
    if (m_shown.isEmpty()) {
        m_placeholder->showEmpty(emptySentence());
    } else {
        m_placeholder->showContent();
    }
}

void CustomerSearchPage::choose(int row) {
    if (row < 0 || row >= m_shown.size()) {
        return;
    }
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop(m_shown.at(row));
    }
}
