/*
 * Shows the customers matching a search text, held in one model that a narrow list and a wide
 * table share, and opens a profile or the new-customer dialog from there. The constructor, typing,
 * a stored customer and a closed profile all lead to reload(), which queries on the database pool
 * and hands the answer to the model. Overtaken searches are dropped twice: a shared counter lets a
 * waiting query skip its work, and m_request holds back its answer. Since both views read the same
 * model, updateLayout() can switch between them without a query.
 */
#include "screens/customers_screen.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "screens/unbuilt_section_page.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/silent_write.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kTileHeight = 64;
constexpr int kTableRowHeight = 52;
constexpr int kAvatar = 40;

// A rectangle laid out from the start edge, turned into widget coordinates.
QRect fromStart(const QStyleOptionViewItem& option, int start, int top, int width, int height) {
    const QRect& r = option.rect;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row 400 wide from
    // x = 0, start 16 and width 40 give x = 399 + 1 - 16 - 40 = 344 from right to left, and 16
    // from left to right.
    const int x = option.direction == Qt::RightToLeft ? r.right() + 1 - start - width : r.left() + start;
    return {x, r.top() + top, width, height};
}

// AlignAbsolute stops Qt from mirroring left and right again in a right-to-left layout, which
// would undo the choice made here.
Qt::Alignment startAlignment(const QStyleOptionViewItem& option) {
    return Qt::AlignAbsolute | Qt::AlignVCenter |
           (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

// The thin line under a row, in the theme's divider colour.
void paintDivider(QPainter* painter, const QRect& line) {
    // A copy, so that the alpha set on it leaves the theme's own colour alone.
    QColor colour = AppTheme::current().outlineVariant;
    colour.setAlphaF(0.65f);
    painter->fillRect(line, colour);
}

// Selection wins over hover when a row has both states. The callers paint this first, so the tint
// lies under their text and icons.
void paintHover(QPainter* painter, const QStyleOptionViewItem& option) {
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        QColor tint = AppTheme::current().primary;
        tint.setAlphaF(option.state & QStyle::State_Selected ? 0.08f : 0.04f);
        painter->fillRect(option.rect, tint);
    }
}

// One customer in the narrow list: a round avatar with a person icon, the name over the phone (or
// the sentence for none), a forward chevron and a thin divider under it.
class CustomerTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // 65 pixels in all: the content takes offsets 0 to 63, and paint() draws the divider at offset
    // 64.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, kTileHeight + 1};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        // The view passes the same painter on from item to item; without save() and restore() this
        // row's font, pen and antialiasing would leak into later drawing.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintHover(painter, option);

        paintAvatar(*painter, fromStart(option, 16, (kTileHeight - kAvatar) / 2, kAvatar, kAvatar),
                    AppIconName::Person, painter->device()->devicePixelRatioF());

        const int chevron = 20;
        // The chevron keeps 16 pixels from the far edge, expressed as a distance from the start.
        // In a row 400 wide that is 400 - 16 - 20 = 364, which fromStart() turns into x = 16 for
        // right to left.
        const QRect chevronRect = fromStart(option, option.rect.width() - 16 - chevron,
                                            (kTileHeight - chevron) / 2, chevron, chevron);
        painter->drawPixmap(chevronRect.topLeft(),
                            appIconPixmap(AppIconName::Forward, theme.onSurfaceVariant, chevron,
                                          painter->device()->devicePixelRatioF()));

        const int textStart = 16 + kAvatar + 16;
        // What remains between avatar and chevron: the text starts at 72, so a row 400 wide leaves
        // 400 - 72 - 16 - 20 - 16 = 276. A row 100 wide would give -24, which the clamp turns into
        // 0.
        const int textWidth = std::max(0, option.rect.width() - textStart - 16 - chevron - 16);
        QFont titleFont = option.font;
        titleFont.setPixelSize(15);
        titleFont.setWeight(QFont::DemiBold);
        QFont subtitleFont = option.font;
        subtitleFont.setPixelSize(13);
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString subtitle = index.data(CustomerListModel::SubtitleRole).toString();
        painter->setFont(titleFont);
        painter->setPen(theme.onSurface);
        painter->drawText(fromStart(option, textStart, 11, textWidth, 22), startAlignment(option),
                          QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, textWidth));
        painter->setFont(subtitleFont);
        painter->setPen(theme.onSurfaceVariant);
        QTextOption subtitleLayout(startAlignment(option));
        subtitleLayout.setWrapMode(QTextOption::NoWrap);
        // Asks PhoneRole and not the subtitle, which is filled in even without a phone; the
        // Persian sentence must keep its own direction.
        if (!index.data(CustomerListModel::PhoneRole).toString().isEmpty()) {
            subtitleLayout.setTextDirection(Qt::LeftToRight);  // "+98 912 ..." keeps its order
        }
        painter->drawText(fromStart(option, textStart, 34, textWidth, 20),
                          QFontMetrics(subtitleFont).elidedText(subtitle, Qt::ElideRight, textWidth),
                          subtitleLayout);

        paintDivider(painter,
                     QRect(option.rect.left(), option.rect.top() + kTileHeight, option.rect.width(), 1));
        painter->restore();
    }
};

// The wide table's cells: the phone laid out left to right, the file column as a text button.
class CustomerTableDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        painter->save();
        paintHover(painter, option);
        const QRect text = option.rect.adjusted(16, 0, -16, 0);
        const QString value = index.data(Qt::DisplayRole).toString();
        QTextOption layout(startAlignment(option));
        layout.setWrapMode(QTextOption::NoWrap);
        QFont font = option.font;
        if (index.column() == CustomerListModel::Phone) {
            // Sets the direction of the characters only. The alignment still comes from
            // startAlignment(), so the number stays at the cell's start edge.
            layout.setTextDirection(Qt::LeftToRight);
            painter->setPen(theme.onSurface);
        } else if (index.column() == CustomerListModel::File) {
            // Only looks like a button: the cell handles no click itself, and a click in any
            // column reaches openProfile() with its row.
            font.setWeight(QFont::DemiBold);
            painter->setPen(theme.primary);
        } else {
            painter->setPen(theme.onSurface);
        }
        painter->setFont(font);
        painter->drawText(text, QFontMetrics(font).elidedText(value, Qt::ElideRight, text.width()), layout);

        // Lies on the cell's own last pixel line and spans its full width, so the cells of a row
        // join into one unbroken line although the table's grid is off.
        paintDivider(painter, QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1));
        painter->restore();
    }
};

}  // namespace

// A full reset makes both views drop their selection and current index, so a row number taken
// before it must not be used afterwards.
void CustomerListModel::setCustomers(QList<Customer> customers) {
    beginResetModel();
    m_customers = std::move(customers);
    endResetModel();
}

// A valid parent is a cell, and the cells of a flat table have no children; the same holds for
// columnCount().
int CustomerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_customers.size());
}

int CustomerListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The two custom roles answer in column Name alone, the column the list is set to. Asked
// elsewhere, they fall through to the DisplayRole check and give an empty value.
QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_customers.size()) {
        return {};
    }
    const Customer& customer = m_customers.at(index.row());
    if (role == SubtitleRole && index.column() == Name) {
        return customer.phone().isEmpty() ? u"بدون شماره تماس"_s : customer.phone();
    }
    if (role == PhoneRole && index.column() == Name) {
        return customer.phone();
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case Name:
            return customer.name();
        case Phone:
            // The table shows a dash where the list shows a sentence; PhoneRole is the way to tell
            // that a phone is really absent.
            return customer.phone().isEmpty() ? u"—"_s : customer.phone();
        case File:
            return u"مشاهده پرونده"_s;
        default:
            return {};
    }
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The row header gets no text, where the base class would number the rows.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case Name:
            return u"نام مشتری"_s;
        case Phone:
            return u"شماره تماس"_s;
        case File:
            return u"پرونده"_s;
        default:
            return {};
    }
}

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
    // Fixed mode with a default size gives each row 52 pixels without measuring its cells.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Absolute right alignment puts the headings where startAlignment() puts the cells' text in a
    // right-to-left layout.
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | Qt::AlignRight);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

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

    // Has to exist before the first reload(), which hands its query to it; the model and the
    // placeholder that the answer fills are already in place.
    m_request = new LatestRequest(this);
    connect(m_search, &QLineEdit::textChanged, this, [this] { reload(); });
    connect(addButton, &QPushButton::clicked, this, [this] { add(); });
    // clicked serves the mouse and activated the Enter key. The casts give both pointers one type,
    // without which the braced list would not compile.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_table)}) {
        connect(view, &QAbstractItemView::clicked, this,
                [this](const QModelIndex& index) { openProfile(index.row()); });
        connect(view, &QAbstractItemView::activated, this,
                [this](const QModelIndex& index) { openProfile(index.row()); });
    }
    reload();
}

QString CustomersScreen::emptySentence() {
    return u"هنوز مشتری ثبت نشده است."_s;
}

bool CustomersScreen::showsTable() const {
    return m_views->currentWidget() == m_table;
}

void CustomersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

// A screen built without a parent is its own window(), so a view picked from an earlier resize may
// rest on the wrong width; showing it picks again.
void CustomersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLayout();
}

// Runs on each resize. With kTableFrom at 720, a window 720 wide gets the table and one 719 wide
// the list.
void CustomersScreen::updateLayout() {
    // The breakpoint is the window's width, not this column's.
    m_views->setCurrentWidget(window()->width() >= kTableFrom ? static_cast<QWidget*>(m_table) : m_list);
}

QCoro::Task<> CustomersScreen::reload() {
    QPointer<CustomersScreen> self(this);
    const QString query = m_search->text();
    // Queries run one after another; one that a later keystroke made stale before it started is
    // skipped (its answer would not be shown anyway), so the latest answer comes soon after typing.
    const quint64 ticket = ++*m_latestSearch;
    // The job holds its own shared_ptr to the counter, so it can read it even after the screen is
    // gone. If searches 5 and 6 are both waiting, job 5 finds 6 in the counter when it starts and
    // returns an empty list without a query; that list is not shown, because 6 is the newer
    // request.
    QFuture<QList<Customer>> work =
        AppDatabase::instance().run([query, ticket, latest = m_latestSearch](AppDatabase& db) {
            return latest->load() == ticket ? CustomerStore(db).customers(query) : QList<Customer>();
        });
    // A failed query shows the empty-list sentence.
    std::optional<QList<Customer>> customers = co_await m_request->loadOrEmpty(std::move(work));
    if (!self || !customers) {
        co_return;  // the screen is gone, or a newer search is under way
    }
    m_model->setCustomers(std::move(*customers));
    // An empty store and a search without a match end in the same sentence.
    if (m_model->rowCount() == 0) {
        m_placeholder->showEmpty(emptySentence());
    } else {
        m_placeholder->showContent();
    }
}

QCoro::Task<> CustomersScreen::add() {
    QPointer<CustomersScreen> self(this);
    QPointer<FormDialog> dialog = new FormDialog(u"مشتری جدید"_s, this);
    dialog->setObjectName(u"newCustomerDialog"_s);
    dialog->makeScrollable();
    auto* name = new QLineEdit(dialog);
    name->setObjectName(u"customerName"_s);
    auto* phone = new QLineEdit(dialog);
    phone->setObjectName(u"customerPhone"_s);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QPlainTextEdit* note = makeNoteField(3, dialog);
    note->setObjectName(u"customerNote"_s);
    dialog->addField(u"نام و نام خانوادگی"_s, name);
    dialog->addField(u"شماره تماس"_s, phone);
    dialog->addField(u"یادداشت"_s, note);
    dialog->setButtons(u"ذخیره"_s, u"انصراف"_s);
    dialog->setMinimumWidth(380);

    const int answer = co_await openDialog(dialog);
    // The dialog is a child of the screen and goes with it if the screen is destroyed during the
    // wait; the fields read below would be gone too.
    if (!dialog) {
        co_return;
    }
    // Reads the fields while the dialog still owns them. The id is left empty because the customer
    // has none before it is stored.
    const Customer customer(name->text().trimmed(), phone->text().trimmed(), note->toPlainText().trimmed(),
                            std::nullopt, Clock::now());
    dialog->deleteLater();
    // A name of spaces alone is empty after trimming, so accepting the dialog with one adds
    // nothing.
    if (answer != QDialog::Accepted || customer.name().isEmpty()) {
        co_return;
    }
    // The job owns a copy of the customer, so the save does not depend on the screen staying open;
    // self only decides whether the list is read again.
    QFuture<qint64> work = AppDatabase::instance().run(
        [customer](AppDatabase& db) { return CustomerStore(db).addCustomer(customer); });
    // A failed save shows no message and does not reload.
    const bool saved = co_await finishedWithoutError(std::move(work));
    if (saved && self) {
        reload();
    }
}

QCoro::Task<> CustomersScreen::openProfile(int row) {
    Navigator* navigator = Navigator::of(this);
    // A click that also activates the row opens one profile, not two.
    if (row < 0 || row >= m_model->rowCount() || !navigator || m_profileOpen) {
        co_return;
    }
    QPointer<CustomersScreen> self(this);
    // Set before the push and held until the page closes, so a second signal for the same click
    // stops at the check above.
    m_profileOpen = true;
    // The customer profile is not built yet: its page carries the customer's name as its title.
    QCoro::Task<QVariant> closed = navigator->push(new UnbuiltSectionPage(m_model->customerAt(row).name()));
    co_await std::move(closed);
    // The flag and the list belong to the screen, which may have been destroyed while the page was
    // open. Reading again brings in changes made meanwhile.
    if (self) {
        m_profileOpen = false;
        reload();
    }
}
