#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "support/keyboard_walk.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/list_tile.h"
#include "ui/theme.h"

namespace {

// What a dialog's first input holds, whatever its kind.
QString contentOf(QWidget* input) {
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        return line->text();
    }
    if (auto* box = qobject_cast<QComboBox*>(input)) {
        return box->currentText();
    }
    if (auto* number = qobject_cast<QAbstractSpinBox*>(input)) {
        return number->text();
    }
    if (auto* note = qobject_cast<QPlainTextEdit*>(input)) {
        return note->toPlainText();
    }
    return {};
}

// A first input of the kind asked for, in the body of dialog.
QWidget* makeFirstInput(const QString& kind, FormDialog* dialog) {
    if (kind == "drop-down") {
        auto* box = new QComboBox(dialog);
        box->setEditable(true);
        return box;
    }
    if (kind == "number field") {
        auto* number = new QSpinBox(dialog);
        number->setRange(0, 100000);
        return number;
    }
    if (kind == "note") {
        return makeNoteField(2, dialog);
    }
    return new QLineEdit(kind == "filled-in line field" ? "پیشین" : "", dialog);
}

}  // namespace

// The kit's dialogs from the keyboard: the first input takes it as the dialog opens, Tab walks the
// fields in reading order and ends at the buttons, Enter presses the main button, Esc cancels.
class DialogKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }

    void firstInputTakesTheKeyboard_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("passedOver");  // a field before the first input that takes no keys
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("held");
        QTest::newRow("line field") << "line field"
                                    << ""
                                    << "ab cd"
                                    << "ab cd";
        // Selected as Tab selects it: what is typed replaces it.
        QTest::newRow("filled-in line field") << "filled-in line field"
                                              << ""
                                              << "ab cd"
                                              << "ab cd";
        QTest::newRow("drop-down") << "drop-down"
                                   << ""
                                   << "ab cd"
                                   << "ab cd";
        // A number field takes the digits only; the space presses nothing either.
        QTest::newRow("number field") << "number field"
                                      << ""
                                      << "4 2"
                                      << "42";
        QTest::newRow("note") << "note"
                              << ""
                              << "ab cd"
                              << "ab cd";
        QTest::newRow("after a disabled field") << "line field"
                                                << "disabled"
                                                << "ab cd"
                                                << "ab cd";
        QTest::newRow("after a hidden field") << "note"
                                              << "hidden"
                                              << "ab cd"
                                              << "ab cd";
    }
    void firstInputTakesTheKeyboard() {
        QFETCH(QString, kind);
        QFETCH(QString, passedOver);
        QFETCH(QString, typed);
        QFETCH(QString, held);
        QWidget parent;
        parent.resize(700, 500);
        parent.show();
        auto* dialog = new FormDialog("عنوان", &parent);
        if (!passedOver.isEmpty()) {
            auto* skipped = new QLineEdit(dialog);
            dialog->addField("پیشین", skipped);
            skipped->setEnabled(passedOver != "disabled");
            skipped->setVisible(passedOver != "hidden");
        }
        QWidget* first = makeFirstInput(kind, dialog);
        first->setObjectName("first");
        dialog->addField("اول", first);
        auto* second = new QLineEdit(dialog);
        second->setObjectName("second");
        dialog->addField("دوم", second);
        dialog->setButtons("ذخیره", "انصراف");
        dialog->rejectButton()->setObjectName("reject");
        dialog->acceptButton()->setObjectName("accept");
        int result = -1;
        connect(dialog, &QDialog::finished, this, [&result](int code) { result = code; });

        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        QCOMPARE(keyboardHolder(dialog), first);
        QCOMPARE(QApplication::focusWidget(), dialog->focusWidget());
        typeIntoWindow(dialog, typed);
        QCOMPARE(contentOf(first), held);
        QVERIFY(dialog->isVisible());
        QCOMPARE(result, -1);

        const QList<QWidget*> walk = tabWalk(dialog);
        QCOMPARE(walk, (QList<QWidget*>{first, second, dialog->rejectButton(), dialog->acceptButton()}));
        QCOMPARE(keyboardHolder(dialog), first);  // round again
        const QString mismatch = tabOrderMismatch(dialog);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        pressInWindow(dialog, Qt::Key_Tab);
        QCOMPARE(keyboardHolder(dialog), second);
        pressInWindow(dialog, Qt::Key_Return);
        QTRY_COMPARE(result, int(QDialog::Accepted));

        result = -1;
        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        pressInWindow(dialog, Qt::Key_Escape);
        QTRY_COMPARE(result, int(QDialog::Rejected));
        delete dialog;
    }

    // The body's scrolling area is no Tab stop of its own.
    void scrollingBodyIsNoTabStop() {
        FormDialog dialog("عنوان", nullptr);
        dialog.addField("نام", new QLineEdit(&dialog));
        auto* area = dialog.findChild<QScrollArea*>();
        QVERIFY(area);
        QVERIFY(!(area->focusPolicy() & Qt::TabFocus));
    }

    // Without inputs the main button holds the keyboard; a further button sits between the two.
    void withoutInputsTheMainButtonHasTheKeyboard() {
        QWidget parent;
        parent.show();
        auto* dialog = new FormDialog("عنوان", &parent);
        auto* date = new QPushButton("تاریخ", dialog);  // a button is no input
        date->setObjectName("date");
        dialog->body()->addWidget(date);
        dialog->setButtons("تأیید", "انصراف");
        QPushButton* further = dialog->addButton("اصلاح");
        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        QCOMPARE(keyboardHolder(dialog), dialog->acceptButton());
        pressInWindow(dialog, Qt::Key_Tab);
        QCOMPARE(tabWalk(dialog),
                 (QList<QWidget*>{date, dialog->rejectButton(), further, dialog->acceptButton()}));
        delete dialog;
    }

    // Space ticks a check box and Enter presses the main button, as in every desktop dialog; so does
    // Enter in a field of a card that only shows something (a package's service and its quantity).
    void enterPressesTheMainButton_data() {
        QTest::addColumn<QString>("on");
        QTest::newRow("check box") << "check box";
        QTest::newRow("field in a card") << "field in a card";
    }
    void enterPressesTheMainButton() {
        QFETCH(QString, on);
        QWidget parent;
        parent.show();
        auto* dialog = new FormDialog("عنوان", &parent);
        auto* agree = new QCheckBox("موافقم", dialog);
        dialog->body()->addWidget(agree);
        auto* card = new ListTile(dialog);
        card->setTitle("کوتاهی");
        auto* quantity = new QLineEdit("1", card);
        card->setTrailing(quantity);
        dialog->body()->addWidget(card);
        dialog->setButtons("تأیید", "انصراف");
        int result = -1;
        connect(dialog, &QDialog::finished, [&result](int code) { result = code; });
        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        if (on == "check box") {
            QCOMPARE(keyboardHolder(dialog), agree);
            pressInWindow(dialog, Qt::Key_Space);
            QVERIFY(agree->isChecked());
        } else {
            quantity->setFocus(Qt::TabFocusReason);
        }
        pressInWindow(dialog, Qt::Key_Return);
        QTRY_COMPARE(result, int(QDialog::Accepted));
        QCOMPARE(agree->isChecked(), on == "check box");
        delete dialog;
    }

    // A caller that gave the keyboard to a field of its choice keeps it; a check box is an input.
    void aFieldChosenByTheCallerKeepsTheKeyboard() {
        QWidget parent;
        parent.show();
        auto* dialog = new FormDialog("عنوان", &parent);
        auto* agree = new QCheckBox("موافقم", dialog);
        dialog->body()->addWidget(agree);
        auto* name = new QLineEdit(dialog);
        dialog->addField("نام", name);
        dialog->setButtons("تأیید", "انصراف");
        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        QCOMPARE(keyboardHolder(dialog), agree);
        dialog->reject();

        auto* chosen = new FormDialog("عنوان", &parent);
        chosen->body()->addWidget(new QCheckBox("موافقم", chosen));
        auto* code = new QLineEdit(chosen);
        chosen->addField("کد", code);
        code->setFocus();
        chosen->open();
        QVERIFY(waitUntilActive(chosen));
        QCOMPARE(keyboardHolder(chosen), code);
        delete chosen;
        delete dialog;
    }
};

VYR_TEST_MAIN(DialogKeyboardTest)
#include "tst_dialog_keyboard.moc"
