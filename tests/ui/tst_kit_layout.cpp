#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

#include "app/sign_in_page.h"
#include "core/formatters.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/figure_cards.h"
#include "ui/focus_keeper.h"
#include "ui/list_tile.h"
#include "ui/message_label.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/right_to_left.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

namespace {

// Where the title's text is drawn: the x of its first inked column from the left and from the right.
std::pair<int, int> inkMargins(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int left = image.width();
    int right = image.width();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::min(right, image.width() - 1 - x);
            }
        }
    }
    return {left, right};
}

// The message label shown under root (a dialog's error line stays hidden until it has a message).
MessageLabel* shownMessage(QWidget* root) {
    for (MessageLabel* label : root->findChildren<MessageLabel*>()) {
        if (label->isVisible()) {
            return label;
        }
    }
    return nullptr;
}

// Only setMessage sets a message label's text, so no holder shows a message unmarked by mistake.
template <class Label>
concept TakesText = requires(Label& label) {
    label.setText(QString());
};
static_assert(TakesText<QLabel> && !TakesText<MessageLabel>);

// A card of a figure page, named and of a fixed height.
QWidget* namedCard(const QString& name, int height) {
    auto* card = new QLabel(name);
    card->setObjectName(name);
    card->setFixedHeight(height);
    return card;
}

QWidget* pageWithBar(const QString& title) {
    auto* page = new QWidget;
    addPageFrame(page, title);
    return page;
}

}  // namespace

// The kit as a right-to-left desktop program: text at the start edge whatever its first letter,
// dialogs as tall as their content, and the keyboard and mouse habits of desktop programs.
class KitLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }

    // A page made a piece a turn ends as the same page made at once: its cards stand where they
    // would, the room under them empty; the pieces after the first come on later turns, and a page
    // that goes before they come takes them with it.
    void piecesStandAsCardsMadeAtOnce() {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QVBoxLayout* atOnce = nullptr;
        row->addWidget(scrollingColumn(&window, &atOnce, 8));
        atOnce->addWidget(namedCard("first", 50));
        atOnce->addSpacing(10);
        atOnce->addWidget(namedCard("second", 30));
        atOnce->addWidget(namedCard("third", 40));
        atOnce->addStretch();
        QVBoxLayout* column = nullptr;
        QScrollArea* pieces = scrollingColumn(&window, &column, 8);
        row->addWidget(pieces);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        addPiecesATurn(pieces, {[](QVBoxLayout* section) { section->addWidget(namedCard("first", 50)); },
                                [](QVBoxLayout* section) {
                                    section->addSpacing(10);
                                    section->addWidget(namedCard("second", 30));
                                    section->addWidget(namedCard("third", 40));
                                }});
        QVERIFY(pieces->findChild<QWidget*>("first"));
        QVERIFY(!pieces->findChild<QWidget*>("third"));
        QTRY_VERIFY(pieces->findChild<QWidget*>("third") &&
                    pieces->findChild<QWidget*>("third")->isVisible());
        QWidget* made = atOnce->parentWidget();
        for (const char* name : {"first", "second", "third"}) {
            QTRY_COMPARE(pieces->findChild<QWidget*>(name)->geometry(),
                         made->findChild<QWidget*>(name)->geometry());
        }

        QVBoxLayout* gone = nullptr;
        QScrollArea* leaving = scrollingColumn(&window, &gone, 8);
        int madePieces = 0;
        const auto piece = [&madePieces](QVBoxLayout* section) {
            ++madePieces;
            section->addWidget(namedCard("piece", 20));
        };
        addPiecesATurn(leaving, {piece, piece, piece});
        delete leaving;
        // The turns that would have made the others.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(madePieces, 1);
    }

    void rightToLeftText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString mark(QChar(0x200F));
        QTest::newRow("latin brand leading persian") << "OPI لاک ژل" << mark + "OPI لاک ژل";
        QTest::newRow("persian") << "لاک ژل OPI"
                                 << "لاک ژل OPI";
        QTest::newRow("phone") << "+98 912 765 4321"
                               << "+98 912 765 4321";
        QTest::newRow("latin only") << "Sara"
                                    << "Sara";
        QTest::newRow("digits leading persian") << "12 جلسه"
                                                << "12 جلسه";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("persian number leading a latin name") << "۱. Sara Ahmadi" << mark + "۱. Sara Ahmadi";
        QTest::newRow("arabic number leading a latin name") << "١. Sara" << mark + "١. Sara";
        QTest::newRow("latin number leading a latin name") << "1. Sara"
                                                           << "1. Sara";
        QTest::newRow("phone in persian digits") << "۰۹۱۲ ۳۴۵ ۶۷۸۹"
                                                 << "۰۹۱۲ ۳۴۵ ۶۷۸۹";
        QTest::newRow("each line on its own")
            << "VIP - صبح\nOPI\nیادداشت Gel" << mark + "VIP - صبح\nOPI\nیادداشت Gel";
        QTest::newRow("a latin-led second line") << "یادداشت\nGel لاک"
                                                 << "یادداشت\n" + mark + "Gel لاک";
    }
    void rightToLeftText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(::rightToLeftText(text), shown);
    }

    void latinLedTextsStartAtTheRightEdge() {
        QWidget window;
        window.resize(500, 300);
        auto* column = new QVBoxLayout(&window);
        auto* tile = new ListTile;
        tile->setTitle("OPI لاک ژل");
        column->addWidget(tile);
        auto* label = new QLabel("Sara");
        column->addWidget(label);
        auto* line = new QLineEdit("OPI لاک ژل");
        column->addWidget(line);
        QPlainTextEdit* note = makeNoteField(3, &window);
        note->setPlainText("OPI\nیادداشت");
        column->addWidget(note);
        auto* centred = new QLabel("Sara");
        centred->setAlignment(Qt::AlignCenter);
        column->addWidget(centred);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));

        QCOMPARE(tile->title(), QString("OPI لاک ژل"));  // the mark is the kit's own
        const QLabel* title = tile->findChild<QLabel*>("tileTitle");
        const auto [titleLeft, titleRight] = inkMargins(const_cast<QLabel*>(title));
        QVERIFY2(titleRight < titleLeft, "the title starts at the right edge");
        const auto [labelLeft, labelRight] = inkMargins(label);
        QVERIFY2(labelRight < labelLeft, "a Latin label starts at the right edge");
        QVERIFY(line->alignment() & Qt::AlignRight);
        QCOMPARE(note->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
        QCOMPARE(centred->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

        // A page titled with such a name reads it right to left too.
        AppBar bar("Sara ملکی");
        QCOMPARE(bar.title(), QString("Sara ملکی"));
        QCOMPARE(bar.findChild<QLabel*>("appBarTitle")->text(), ::rightToLeftText(QString("Sara ملکی")));
    }

    // A signed amount reads with its sign at the left of its digits in a right-to-left line, alone,
    // after a caption, or through the kit's right-to-left helper (left to Qt, the line's direction
    // takes a leading sign to the digits' right: "1,000,000-"), and the line stays right to left.
    void aSignStandsLeftOfItsDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a debt alone") << toman(qint64(-1000000));
        QTest::newRow("a debt after its caption") << "بدهی " + toman(qint64(-50000));
        QTest::newRow("a debt through the helper") << ::rightToLeftText(toman(-50000.0));
        QTest::newRow("a rise in percent") << signedNumberText("+12.5٪") + " نسبت به دوره قبل";
        QTest::newRow("a fall after a caption") << "حاشیه سود مستقیم: " + signedNumberText("-12.5") + "٪";
    }
    void aSignStandsLeftOfItsDigits() {
        QFETCH(QString, text);
        // A label takes its line's direction from its first letter, which the sign's setting keeps.
        QVERIFY(text.isRightToLeft());
        QTextLayout layout(text, QApplication::font());
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(1000);
        layout.endLayout();
        const int sign = int(text.indexOf(QRegularExpression("[-+]")));
        QVERIFY(sign >= 0);
        // Where the sign's glyph and its first digit's stand.
        const QList<QGlyphRun> signRuns = layout.glyphRuns(sign, 1);
        const QList<QGlyphRun> digitRuns = layout.glyphRuns(sign + 1, 1);
        QVERIFY(!signRuns.isEmpty() && !digitRuns.isEmpty());
        QVERIFY2(signRuns.constFirst().positions().constFirst().x() <
                     digitRuns.constFirst().positions().constFirst().x(),
                 qPrintable(text));
    }

    // Messages often lead with Latin words ("Bad state: …"): every message widget of the kit shows
    // them right to left and whole, and hands them back as given.
    void messagesReadRightToLeft_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString mark(QChar(0x200F));
        const QString latinLed("Bad state: نشانی سرویس پشتیبان در تنظیمات نصب برنامه تعیین نشده است.");
        const QString persianLed("ثبت نشد: PlatformException(KEYCHAIN_UNAVAILABLE) رخ داد.");
        for (const char* widget :
             {"dialog error line", "snack bar", "placeholder error", "confirmation", "sign-in message"}) {
            QTest::addRow("%s, latin-led", widget) << widget << latinLed << mark + latinLed;
            QTest::addRow("%s, persian-led", widget) << widget << persianLed << persianLed;
        }
    }
    void messagesReadRightToLeft() {
        QFETCH(QString, widget);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QWidget window;
        window.resize(360, 480);
        auto* column = new QVBoxLayout(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        QWidget* root = &window;
        std::function<QString()> given;
        std::optional<QCoro::Task<bool>> asked;
        if (widget == "dialog error line") {
            auto* dialog = new FormDialog("عنوان", &window);
            dialog->addField("نام", new QLineEdit(dialog));
            dialog->setError(text);
            dialog->open();
            root = dialog;
            given = [dialog] { return dialog->error(); };
        } else if (widget == "snack bar") {
            showSnackBar(&window, text);
            given = [&window] { return currentSnackBarText(&window); };
        } else if (widget == "placeholder error") {
            auto* view = new PlaceholderView;
            column->addWidget(view);
            view->showError(text);
            given = [view] { return view->message(); };
        } else if (widget == "confirmation") {
            asked = confirmAction(&window, "عنوان", text, "بله", "خیر");
            root = waitForDialog(&window);
            QVERIFY(root);
        } else {
            auto* page = new SignInPage;
            column->addWidget(page);
            page->setMessage(text);
            given = [page] { return page->message(); };
        }
        MessageLabel* label = nullptr;
        QTRY_VERIFY((label = shownMessage(root)));
        QCOMPARE(label->text(), shown);
        QVERIFY(label->text().isRightToLeft());
        QCOMPARE(given ? given() : label->message(), text);
        // Wrapped, and as tall as its lines at its width.
        QVERIFY(label->wordWrap());
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
        if (asked) {
            qobject_cast<QDialog*>(root)->reject();
            QTRY_VERIFY(asked->isReady());
        }
    }

    // A wrapped line that fills the label's width keeps its last word whole, at any width.
    void wrappedLinesKeepTheirLastWord() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* label = new QLabel(
            "فقط وجهی را ثبت کنید که واقعاً پرداخت یا دریافت شده است. پرداخت جزئی هم قابل ثبت است.");
        label->setProperty("role", "smallNote");
        label->setWordWrap(true);
        column->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        for (int width = 300; width <= 440; ++width) {
            label->setFixedSize(width, label->heightForWidth(width));
            const auto [left, right] = inkMargins(label);
            QVERIFY2(left > 0, qPrintable(QString("cut at the left edge at %1 pixels").arg(width)));
            QVERIFY(right < left);
        }
    }

    void dialogGrowsWithItsContent() {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        auto* dialog = new FormDialog("عنوان", &parent);
        dialog->addField("نام", new QLineEdit(dialog));
        auto* extra = new QPlainTextEdit(dialog);
        extra->setFixedHeight(160);
        extra->hide();
        dialog->body()->addWidget(extra);
        dialog->setButtons("ذخیره", "انصراف");
        QCoro::Task<int> answered = openDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kWaitMs));
        const int before = dialog->height();

        extra->show();
        QTRY_VERIFY(dialog->height() >= before + 100);
        const int withField = dialog->height();
        dialog->setError("خطایی رخ داد که باید دیده شود.");
        QTRY_VERIFY(dialog->height() > withField);
        QVERIFY(dialog->acceptButton()->isVisible());
        dialog->reject();
        delete dialog;
    }

    // A dialog is never taller than its window: its fields scroll, its buttons stay in view, and the
    // field the keyboard reaches is brought into view.
    void dialogFitsItsWindow() {
        QWidget parent;
        parent.resize(1180, 700);
        parent.show();
        auto* dialog = new FormDialog("عنوان", &parent);
        QLineEdit* last = nullptr;
        QList<QWidget*> later;
        for (int i = 0; i < 30; ++i) {
            last = new QLineEdit(dialog);
            QLabel* caption = dialog->addField(QString("فیلد %1").arg(i), last);
            if (i > 2) {
                later << caption << last;
            }
        }
        for (QWidget* widget : std::as_const(later)) {
            widget->hide();
        }
        dialog->setButtons("ذخیره", "انصراف");
        QCoro::Task<int> answered = openDialog(dialog);
        QVERIFY(waitUntilActive(dialog));
        // Grown where it stands (a choice showing more fields): it stays on its window.
        for (QWidget* widget : std::as_const(later)) {
            widget->show();
        }
        QTRY_VERIFY(dialog->height() > parent.height() / 2);
        QVERIFY(dialog->height() <= parent.height());
        QTRY_VERIFY(parent.frameGeometry().contains(dialog->frameGeometry()));
        const QRect accept(dialog->acceptButton()->mapTo(dialog, QPoint(0, 0)),
                           dialog->acceptButton()->size());
        QVERIFY(dialog->rect().contains(accept));
        moveKeyboardTo(last);
        auto* area = dialog->findChild<QScrollArea*>();
        QTRY_VERIFY(area->viewport()->rect().contains(
            QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size())));
        dialog->reject();
        delete dialog;
    }

    // A dialog opens over its window wherever the window stands, and a picker opened from a dialog's
    // field (a contract's start date) over that dialog, not at a window's corner. A message longer
    // than the window is wide wraps within it: the dialog stands in its window, over the middle of
    // what opened it, with the size its lines take there. It shows where and as it then stands, a
    // question of a few wrapped lines too: moved or resized once shown, a window manager may keep it
    // where it put it, or as tall as it was, with a blank band under its buttons.
    void dialogOpensOverWhatOpenedIt_data() {
        QTest::addColumn<bool>("fromADialog");
        QTest::addColumn<int>("sentences");  // of its message; none: a field
        QTest::newRow("over its window") << false << 0;
        QTest::newRow("a picker over its dialog") << true << 0;
        QTest::newRow("a message wider than its window") << false << 8;
        QTest::newRow("a long question from a dialog") << true << 8;
        QTest::newRow("a question of a few lines") << false << 2;
    }
    void dialogOpensOverWhatOpenedIt() {
        QFETCH(bool, fromADialog);
        QFETCH(int, sentences);
        QWidget parent;
        // Within the test's screen, which a dialog is kept on.
        parent.setGeometry(100, 60, 600, 500);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent, kWaitMs));
        QWidget* owner = &parent;
        std::unique_ptr<FormDialog> outer;
        if (fromADialog) {
            outer = std::make_unique<FormDialog>("پرسنل جدید", &parent);
            auto* date = new QPushButton("تاریخ شروع قرارداد", outer.get());
            outer->body()->addWidget(date);
            outer->setButtons("ذخیره", "انصراف");
            outer->open();
            QVERIFY(QTest::qWaitForWindowExposed(outer.get(), kWaitMs));
            outer->move(outer->pos() + QPoint(60, 30));
            owner = date;
        }
        auto* dialog = new FormDialog("انتخاب تاریخ شمسی", owner);
        if (sentences > 0) {
            dialog->body()->addWidget(new MessageLabel(
                QString("این نوبت با نوبت دیگری از همین پرسنل همزمان است. ").repeated(sentences), dialog));
        } else {
            dialog->addField("روز", new QLineEdit(dialog));
        }
        dialog->setButtons("تأیید", "انصراف");
        QCoro::Task<int> answered = openDialog(dialog);
        // As tall as its content as it shows, and standing there from then on.
        const QRect shown = dialog->frameGeometry();
        QCOMPARE(dialog->height(), std::min(dialog->sizeHint().height(), dialog->maximumHeight()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kWaitMs));
        const QPoint middle = owner->window()->frameGeometry().center();
        QTRY_VERIFY2((dialog->frameGeometry().center() - middle).manhattanLength() < 40,
                     qPrintable(QString("the dialog's middle %1,%2, its owner's %3,%4")
                                    .arg(dialog->frameGeometry().center().x())
                                    .arg(dialog->frameGeometry().center().y())
                                    .arg(middle.x())
                                    .arg(middle.y())));
        QVERIFY(parent.frameGeometry().contains(dialog->frameGeometry()));
        QCOMPARE(dialog->frameGeometry(), shown);
        dialog->reject();
        delete dialog;
    }

    void enterInAFieldPressesTheMainButtonAndEscCloses() {
        QWidget parent;
        parent.show();
        auto* dialog = new FormDialog("عنوان", &parent);
        auto* name = new QLineEdit(dialog);
        dialog->addField("نام", name);
        dialog->setButtons("ذخیره", "انصراف");
        int result = -1;
        connect(dialog, &QDialog::finished, this, [&result](int code) { result = code; });
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kWaitMs));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(result, int(QDialog::Accepted));

        result = -1;
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kWaitMs));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Escape);
        QTRY_COMPARE(result, int(QDialog::Rejected));
        delete dialog;
    }

    void backHabitsLeaveAPushedPage_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << "escape";
        QTest::newRow("alt+left") << "alt+left";
        QTest::newRow("mouse back button") << "mouse";
    }
    void backHabitsLeaveAPushedPage() {
        QFETCH(QString, how);
        Navigator navigator;
        navigator.resize(600, 400);
        navigator.replaceAll(pageWithBar("اول"));
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator, kWaitMs));
        QWidget* pushed = pageWithBar("دوم");
        auto* field = new QLineEdit(pushed);
        pushed->layout()->addWidget(field);
        QCoro::Task<QVariant> closed = navigator.push(pushed);
        QTRY_VERIFY(field->isVisible());
        field->setFocus();
        QApplication::setActiveWindow(&navigator);

        if (how == "escape") {
            QTest::keyClick(field, Qt::Key_Escape);
        } else if (how == "alt+left") {
            QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
        } else {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)),
                              Qt::BackButton, Qt::BackButton, Qt::NoModifier);
            QApplication::sendEvent(field, &press);
        }
        QTRY_COMPARE(navigator.depth(), 1);

        // On the first page nothing is left.
        QTest::keyClick(navigator.currentPage(), Qt::Key_Escape);
        QCOMPARE(navigator.depth(), 1);
    }
};

VYR_TEST_MAIN(KitLayoutTest)
#include "tst_kit_layout.moc"
