#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/desktop_shell.h"
#include "support/keyboard_walk.h"
#include "support/test_main.h"
#include "ui/app_bar.h"
#include "ui/choice_chips.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/jalali_date_picker.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"
#include "ui/tile_list.h"
#include "ui/time_picker.h"

namespace {

// What pressing a button did.
struct Presses {
    int count = 0;
    void watch(QAbstractButton* button) {
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++count; });
    }
};

// A wheel turn over widget's middle, as the pointer gives it.
void turnWheel(QWidget* widget, int steps) {
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

QString valueOf(QWidget* field) {
    if (auto* box = qobject_cast<QComboBox*>(field)) {
        return box->currentText();
    }
    return static_cast<QAbstractSpinBox*>(field)->text();
}

// A field down a long scrolling page, under a line field, in a shown window.
struct FieldDownAPage {
    QWidget window;
    QScrollArea* scroll = new QScrollArea;
    QLineEdit* before = new QLineEdit;

    explicit FieldDownAPage(QWidget* field) {
        auto* layout = new QVBoxLayout(&window);
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(before);
        column->addSpacing(300);
        column->addWidget(field);
        column->addSpacing(1500);
        scroll->setWidget(page);
        window.resize(400, 400);
        window.show();
    }
};

}  // namespace

// The keys and the wheel as every screen has them without asking: Enter presses the button that has
// the keyboard, a wheel passing over a field scrolls the page, and a question whose answer cannot be
// undone opens on its safe button.
class KeyboardPolicyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }

    // Enter on the reject, a further or a field's own button of a form presses that button, never the
    // dialog's accept; Space and Esc are as before.
    void enterPressesTheFocusedDialogButton_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("result");  // the dialog's, -1 while it stays open
        QTest::addColumn<int>("ownPresses");
        QTest::newRow("reject, Enter") << "reject" << int(Qt::Key_Return) << 0 << int(QDialog::Rejected) << 1;
        QTest::newRow("reject, keypad Enter")
            << "reject" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(QDialog::Rejected) << 1;
        QTest::newRow("reject, Space") << "reject" << int(Qt::Key_Space) << 0 << int(QDialog::Rejected) << 1;
        QTest::newRow("further button") << "further" << int(Qt::Key_Return) << 0 << -1 << 1;
        // The new staff dialog's contract date button: it opens its picker, it saves nothing.
        QTest::newRow("field's date button") << "date" << int(Qt::Key_Return) << 0 << -1 << 1;
        QTest::newRow("accept") << "accept" << int(Qt::Key_Return) << 0 << int(QDialog::Accepted) << 1;
        QTest::newRow("line field presses accept")
            << "line" << int(Qt::Key_Return) << 0 << int(QDialog::Accepted) << 0;
        QTest::newRow("Esc in a line field")
            << "line" << int(Qt::Key_Escape) << 0 << int(QDialog::Rejected) << 0;
    }
    void enterPressesTheFocusedDialogButton() {
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, result);
        QFETCH(int, ownPresses);
        QWidget parent;
        parent.show();
        auto* dialog = new FormDialog("پرسنل جدید", &parent);
        auto* line = new QLineEdit(dialog);
        dialog->addField("نام", line);
        auto* date = new QPushButton("تاریخ شروع قرارداد", dialog);
        dialog->body()->addWidget(date);
        dialog->setButtons("ذخیره", "انصراف");
        QPushButton* further = dialog->addButton("اصلاح");
        int finished = -1;
        connect(dialog, &QDialog::finished, [&](int code) { finished = code; });
        Presses accepts;
        accepts.watch(dialog->acceptButton());
        Presses own;
        const QHash<QString, QWidget*> targets{{"reject", dialog->rejectButton()},
                                               {"further", further},
                                               {"date", date},
                                               {"accept", dialog->acceptButton()},
                                               {"line", line}};
        if (auto* button = qobject_cast<QAbstractButton*>(targets.value(focused))) {
            own.watch(button);
        }
        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        targets.value(focused)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(targets.value(focused)->hasFocus());

        QTest::keyClick(dialog->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(finished, result);
        QCOMPARE(own.count, ownPresses);
        if (focused != "accept" && focused != "line") {
            QCOMPARE(accepts.count, 0);
        }
        QCOMPARE(dialog->isVisible(), result == -1);
    }

    // Outside a dialog too, Enter presses the focused button of every kind the screens use.
    void enterPressesFocusedButtonsOutsideDialogs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("filled button") << "filled";
        QTest::newRow("icon button") << "icon";
        QTest::newRow("floating action button") << "floating";
        QTest::newRow("chip") << "chip";
        QTest::newRow("side menu entry") << "menu";
        QTest::newRow("check box") << "check";
    }
    void enterPressesFocusedButtonsOutsideDialogs() {
        QFETCH(QString, kind);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QAbstractButton* button = nullptr;
        QString chosen;
        if (kind == "filled") {
            button = new QPushButton("ثبت نوبت");
        } else if (kind == "icon") {
            auto* icon = new QToolButton;
            icon->setToolTip("روز بعد");
            button = icon;
        } else if (kind == "floating") {
            button = new FloatingActionButton(AppIconName::Add, "مشتری جدید", &window);
        } else if (kind == "chip") {
            auto* chips = new ChoiceChips;
            chips->addChoice("7", "۷ روز");
            chips->addChoice("30", "۳۰ روز");
            chips->setSelected("7");
            connect(chips, &ChoiceChips::chosen, [&](const QString& key) { chosen = key; });
            column->addWidget(chips);
            button = chips->chip("30");
        } else if (kind == "menu") {
            button = new ShellNavEntry("مشتریان", AppIconName::People, &window);
        } else {
            button = new QCheckBox("همه خدمات");
        }
        if (!button->parentWidget()) {
            column->addWidget(button);
        }
        Presses presses;
        presses.watch(button);
        window.show();
        QVERIFY(waitUntilActive(&window));
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QCOMPARE(presses.count, 1);
        if (kind == "chip") {
            QCOMPARE(chosen, QString("30"));
        }
        if (kind == "check") {
            QVERIFY(button->isChecked());
        }
        // Held down, the key presses it once.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(button, &held);
        QCOMPARE(presses.count, 1);
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        QCOMPARE(presses.count, 2);
    }

    // A held key acts on its first press alone. Its repeats, flagged by Qt or not (a release and a
    // press at one moment: the platform's repeat, which Qt now and then reads as two presses when the
    // window under the key changes), press no button, open no card or row, submit no field and leave
    // no page; a field that types the key takes every one of them.
    void aHeldKeyActsOnce_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<int>("acts");  // times the target acted on the key, or typed it
        for (const bool flagged : {true, false}) {
            const char* how = flagged ? "flagged" : "read apart";
            QTest::addRow("button, Enter, %s", how) << "button" << int(Qt::Key_Return) << flagged << 1;
            QTest::addRow("button, Space, %s", how) << "button" << int(Qt::Key_Space) << flagged << 1;
            QTest::addRow("card, %s", how) << "card" << int(Qt::Key_Return) << flagged << 1;
            QTest::addRow("row of a list, %s", how) << "row" << int(Qt::Key_Return) << flagged << 1;
            QTest::addRow("dialog's line field, %s", how) << "line" << int(Qt::Key_Return) << flagged << 1;
            QTest::addRow("note's new lines, %s", how) << "note" << int(Qt::Key_Return) << flagged << 4;
            QTest::addRow("line field's spaces, %s", how) << "spaces" << int(Qt::Key_Space) << flagged << 4;
        }
        // Through its shortcut, which Qt asks about before the key reaches the page.
        QTest::newRow("pushed page, Esc") << "page" << int(Qt::Key_Escape) << true << 1;
    }
    void aHeldKeyActsOnce() {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(bool, flagged);
        QFETCH(int, acts);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* navigator = new Navigator;
        column->addWidget(navigator);
        auto* page = new QWidget;
        auto* layout = addPageFrame(page, "صفحه");
        auto* lower = new QWidget;
        addPageFrame(lower, "پایین");
        navigator->replaceAll(new QWidget);
        QCoro::Task<QVariant> below = navigator->push(lower);
        QCoro::Task<QVariant> shown = navigator->push(page);
        auto* button = new QPushButton("ثبت هزینه");
        auto* card = new ListTile;
        card->setTitle("سارا");
        auto* rows = new TileList;
        rows->setRows({TileRow{.title = "سارا"}, TileRow{.title = "مینا"}}, "none");
        auto* note = new QPlainTextEdit;
        auto* spaces = new QLineEdit;
        for (QWidget* widget : std::initializer_list<QWidget*>{button, card, rows, note, spaces}) {
            layout->addWidget(widget);
        }
        auto* dialog = new FormDialog("مشتری جدید", &window);
        auto* line = new QLineEdit(dialog);
        dialog->addField("نام", line);
        dialog->setButtons("ذخیره", "انصراف");
        int count = 0;
        connect(button, &QPushButton::clicked, [&count] { ++count; });
        connect(card, &ListTile::clicked, [&count] { ++count; });
        connect(rows, &TileList::rowClicked, [&count] { ++count; });
        connect(dialog->acceptButton(), &QPushButton::clicked, [&count] { ++count; });
        connect(navigator, &Navigator::currentPageChanged, [&count] { ++count; });
        window.resize(500, 700);
        window.show();
        QVERIFY(waitUntilActive(&window));
        // The dialog's submit fails, as a save refused does: it stays open under the key.
        dialog->setSubmit([]() -> QCoro::Task<bool> { co_return false; });
        QWidget* holder = nullptr;
        if (target == "line") {
            dialog->open();
            QVERIFY(waitUntilActive(dialog));
            holder = line;
        } else {
            const QHash<QString, QWidget*> targets{{"button", button},    {"card", card},
                                                   {"row", rows->view()}, {"note", note},
                                                   {"spaces", spaces},    {"page", button}};
            holder = targets.value(target);
        }
        holder->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(holder->hasFocus() || holder->isAncestorOf(QApplication::focusWidget()));
        holder = QApplication::focusWidget();

        const QString text = key == Qt::Key_Return ? "\r" : key == Qt::Key_Space ? " " : "\x1b";
        constexpr quint32 kScanCode = 36;
        ulong moment = 1000;
        const auto sendKey = [&](QEvent::Type type) {
            QKeyEvent event(type, key, Qt::NoModifier, kScanCode, 0, 0, text);
            event.setTimestamp(moment);
            QApplication::sendEvent(holder, &event);
        };
        if (target == "page") {
            QTest::simulateEvent(holder, true, key, Qt::NoModifier, text, false);
            for (int i = 0; i < 3; ++i) {
                QWidget* now = QApplication::focusWidget();
                QTest::simulateEvent(now ? now : navigator, true, key, Qt::NoModifier, text, true);
            }
        } else {
            sendKey(QEvent::KeyPress);
            for (int i = 0; i < 3; ++i) {
                moment += 40;
                if (flagged) {
                    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, text, true);
                    QApplication::sendEvent(holder, &repeat);
                } else {
                    sendKey(QEvent::KeyRelease);
                    sendKey(QEvent::KeyPress);
                }
            }
            moment += 40;
            sendKey(QEvent::KeyRelease);
        }
        if (target == "note") {
            QCOMPARE(note->blockCount(), 1 + acts);
        } else if (target == "spaces") {
            QCOMPARE(spaces->text(), QString(acts, u' '));
        } else {
            QCOMPARE(count, acts);
        }
        if (target == "page") {
            QCOMPARE(navigator->depth(), 2);
        }
        dialog->reject();
    }

    // Esc on an open popup closes the popup alone, however it was opened: the page under it stays,
    // and so does the dialog it opened in. The next Esc leaves the page, or the dialog, as before.
    void escClosesOnlyTheOpenPopup_data() {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("byKeyboard");
        for (const bool byKeyboard : {false, true}) {
            const char* how = byKeyboard ? "from the keyboard" : "by a click";
            QTest::addRow("drop-down, %s", how) << "drop-down" << byKeyboard;
            QTest::addRow("date picker's drop-down, %s", how) << "date" << byKeyboard;
            QTest::addRow("time picker's drop-down, %s", how) << "time" << byKeyboard;
            QTest::addRow("row's menu, %s", how) << "menu" << byKeyboard;
        }
    }
    void escClosesOnlyTheOpenPopup() {
        QFETCH(QString, popup);
        QFETCH(bool, byKeyboard);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* navigator = new Navigator;
        column->addWidget(navigator);
        auto* page = new QWidget;
        QVBoxLayout* layout = addPageFrame(page, "شیفت و مرخصی پرسنل");
        navigator->replaceAll(new QWidget);
        QCoro::Task<QVariant> shown = navigator->push(page);
        auto* staff = new QComboBox;
        staff->addItems({"سارا", "مینا", "نازی"});
        auto* rows = new TileList;
        rows->setRows({TileRow{.title = "سارا", .menu = {{"edit", "ویرایش"}}}}, "none");
        layout->addWidget(staff);
        layout->addWidget(rows, 1);
        window.resize(500, 700);
        window.show();
        QVERIFY(waitUntilActive(&window));
        QDialog* dialog = nullptr;
        if (popup == "date") {
            dialog = new JalaliDatePickerDialog(QDateTime(QDate(2025, 6, 1), QTime(0, 0)), page);
        } else if (popup == "time") {
            dialog = new TimePickerDialog(QTime(10, 30), page);
        }
        QComboBox* box = staff;
        if (dialog) {
            dialog->open();
            QVERIFY(waitUntilActive(dialog));
            box = dialog->findChild<QComboBox*>(popup == "date" ? "month" : "hour");
        }
        TileListView* view = rows->view();
        if (byKeyboard) {
            QWidget* opener = popup == "menu" ? static_cast<QWidget*>(view) : box;
            opener->setFocus(Qt::TabFocusReason);
            view->setCurrentIndex(view->model()->index(0, 0));
            pressInWindow(opener, popup == "menu" ? Qt::Key_Menu : Qt::Key_F4);
        } else if (popup == "menu") {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->menuButtonRect(0).center());
        } else {
            QTest::mouseClick(box, Qt::LeftButton);
        }
        QWidget* open = nullptr;
        QTRY_VERIFY((open = QApplication::activePopupWidget()));
        // As the platform gives it: to the popup, which holds the keyboard while it is open.
        QTest::keyClick(open->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->currentPage(), page);
        if (dialog) {
            QVERIFY(dialog->isVisible());
            pressInWindow(dialog, Qt::Key_Escape);
            QTRY_VERIFY(!dialog->isVisible());
            QCOMPARE(navigator->depth(), 2);
        } else {
            // The offscreen platform leaves the closed popup the active window, as no window system
            // does: the page's window is made active again.
            window.activateWindow();
            QVERIFY(waitUntilActive(&window));
            pressInWindow(&window, Qt::Key_Escape);
            QTRY_COMPARE(navigator->depth(), 1);
        }
    }

    // A question whose accept cannot be undone opens on its reject button, the ring showing: a stray
    // Enter cancels. One that loses nothing opens on its accept button.
    void confirmationOpensOnItsSafeButton_data() {
        QTest::addColumn<bool>("irreversible");
        QTest::newRow("deactivating") << true;
        QTest::newRow("nothing lost") << false;
    }
    void confirmationOpensOnItsSafeButton() {
        QFETCH(bool, irreversible);
        QWidget parent;
        parent.show();
        std::optional<bool> answer;
        const auto ask = [](QWidget* owner, Consequence consequence,
                            std::optional<bool>* given) -> QCoro::Task<> {
            QCoro::Task<bool> asked =
                confirmAction(owner, "غیرفعال کردن پرسنل", "سارا دیگر در نوبتدهی نمیآید.", "غیرفعال کردن",
                              "انصراف", consequence);
            *given = co_await std::move(asked);
        };
        startTask(&parent,
                  ask(&parent, irreversible ? Consequence::Irreversible : Consequence::Undoable, &answer));
        FormDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = parent.findChild<FormDialog*>()) && dialog->isVisible());
        QPushButton* safe = irreversible ? dialog->rejectButton() : dialog->acceptButton();
        QTRY_VERIFY(safe->hasFocus());
        QVERIFY(safe->property(kKeyFocusProperty).toBool());
        const QImage ringed = safe->grab().toImage();
        dialog->acceptButton()->setProperty(kKeyFocusProperty, false);
        dialog->rejectButton()->setProperty(kKeyFocusProperty, false);
        repolish(safe);
        QVERIFY2(safe->grab().toImage() != ringed, "the focused button shows its ring");

        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, !irreversible);
    }

    // A wheel passing over a field that has not the keyboard scrolls the page and leaves the value;
    // the field the user is in changes with it.
    void wheelChangesOnlyTheFocusedField_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("drop-down") << "drop-down";
        QTest::newRow("number field") << "number";
        QTest::newRow("date field") << "date";
    }
    void wheelChangesOnlyTheFocusedField() {
        QFETCH(QString, kind);
        QWidget* field = nullptr;
        if (kind == "drop-down") {
            auto* box = new QComboBox;
            box->addItems({"کوتاهی مو", "رنگ مو", "مانیکور"});
            field = box;
        } else if (kind == "number") {
            auto* number = new QSpinBox;
            number->setRange(0, 100);
            number->setValue(50);
            field = number;
        } else {
            field = new QDateEdit(QDate(2025, 3, 21));
        }
        FieldDownAPage page(field);
        QVERIFY(waitUntilActive(&page.window));
        QScrollBar* bar = page.scroll->verticalScrollBar();
        bar->setValue(200);
        page.before->setFocus();
        QTRY_VERIFY(field->visibleRegion().boundingRect().height() > 0);
        QVERIFY2((field->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus, "the wheel gives no keyboard");

        const QString value = valueOf(field);
        turnWheel(field, 1);
        QCOMPARE(valueOf(field), value);
        QVERIFY(!field->hasFocus());
        QCOMPARE_GT(bar->value(), 200);

        bar->setValue(200);
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        turnWheel(field, 1);
        QVERIFY(valueOf(field) != value);
        QCOMPARE(bar->value(), 200);
    }

    // Up and Down in a number field (a list's quantity) step its value, as typed, and never scroll
    // what it stands in.
    void upAndDownStepANumberField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stepped");
        QTest::newRow("up") << "7" << int(Qt::Key_Up) << "8";
        QTest::newRow("down") << "7" << int(Qt::Key_Down) << "6";
        QTest::newRow("never below zero") << "0" << int(Qt::Key_Down) << "0";
        QTest::newRow("Persian digits") << "۱۲" << int(Qt::Key_Up) << "13";
        QTest::newRow("empty as zero") << "" << int(Qt::Key_Up) << "1";
        QTest::newRow("no number: kept") << "abc" << int(Qt::Key_Up) << "abc";
        QTest::newRow("a real keeps its decimals") << "20.0" << int(Qt::Key_Up) << "21.0";
        QTest::newRow("a real down") << "2.5" << int(Qt::Key_Down) << "1.5";
        QTest::newRow("a real never below zero") << "0.5" << int(Qt::Key_Down) << "0.0";
        QTest::newRow("a real in Persian digits") << "۲٫۵" << int(Qt::Key_Up) << "3.5";
    }
    void upAndDownStepANumberField() {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, stepped);
        auto* field = new QLineEdit(text);
        markNumberField(field);
        FieldDownAPage page(field);
        QVERIFY(waitUntilActive(&page.window));
        QScrollBar* bar = page.scroll->verticalScrollBar();
        bar->setValue(200);
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QStringList edited;
        connect(field, &QLineEdit::textEdited, [&edited](const QString& typed) { edited << typed; });
        QTest::keyClick(field, Qt::Key(key));
        QCOMPARE(field->text(), stepped);
        QCOMPARE(bar->value(), 200);
        QCOMPARE(edited, stepped == text ? QStringList() : QStringList{stepped});
    }

    // A drop-down's open list stays within its window: above its field where there is no room under
    // it, and in a window too short for it, as tall as the room on its side.
    void dropDownListStaysInItsWindow_data() {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("above");  // room above the field
        QTest::newRow("near the window's end") << 700 << 600;
        QTest::newRow("in a short window") << 260 << 100;
    }
    void dropDownListStaysInItsWindow() {
        QFETCH(int, windowHeight);
        QFETCH(int, above);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 0, 16, 0);
        column->addSpacing(above);
        auto* provinces = new QComboBox;
        for (int i = 1; i <= 31; ++i) {
            provinces->addItem(QString("استان %1").arg(i));
        }
        column->addWidget(provinces);
        column->addStretch();
        window.setGeometry(100, 50, 500, windowHeight);
        window.show();
        QVERIFY(waitUntilActive(&window));
        provinces->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window.windowHandle(), Qt::Key_F4);
        QWidget* list = provinces->view()->window();
        QTRY_VERIFY(list->isVisible());
        const QRect room(window.mapToGlobal(QPoint(0, 0)), window.size());
        QVERIFY2(room.contains(list->geometry()),
                 qPrintable(QString("the list reaches %1 pixels past the window's end")
                                .arg(list->geometry().bottom() - room.bottom())));
        // Its choice shows: the list stands beside the field, not over it (a pixel of its frame aside).
        const QRect field(provinces->mapToGlobal(QPoint(0, 2)), provinces->size() - QSize(0, 4));
        QVERIFY(!list->geometry().intersects(field));
        provinces->hidePopup();
    }

    // A dialog is wide enough for its title on one line, however narrow its fields.
    void dialogFitsItsTitle() {
        QWidget parent;
        parent.show();
        auto* dialog = new FormDialog("مرخصی / عدم حضور", &parent);
        dialog->body()->addWidget(new QCheckBox("تمام روز", dialog));
        dialog->setButtons("ثبت", "انصراف");
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kWaitMs));
        auto* title = dialog->findChild<QLabel*>("dialogTitle");
        QCOMPARE(title->heightForWidth(title->width()), title->fontMetrics().height());
        dialog->reject();
        delete dialog;
    }
};

VYR_TEST_MAIN(KeyboardPolicyTest)
#include "tst_keyboard_policy.moc"
