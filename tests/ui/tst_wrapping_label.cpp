#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "support/test_main.h"
#include "ui/theme.h"
#include "ui/wrapping_label.h"

using namespace Qt::StringLiterals;

namespace {

const QList<int> kWidths = {0, 40, 120, 333, 1140};

// A label measured by QLabel itself, set up as the wrapping label is.
QLabel* plainTwin(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The sizes a layout asks of a label, one line each.
QStringList sizes(const QLabel& label) {
    QStringList all{
        u"hint %1x%2"_s.arg(label.sizeHint().width()).arg(label.sizeHint().height()),
        u"minimum %1x%2"_s.arg(label.minimumSizeHint().width()).arg(label.minimumSizeHint().height())};
    for (int width : kWidths) {
        all << u"height at %1: %2"_s.arg(width).arg(label.heightForWidth(width));
    }
    return all;
}

}  // namespace

// The wrapping label keeps what it measured, and shares it with labels of the same text: whatever
// changes, it must give the sizes QLabel gives.
class WrappingLabelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }

    void sizesAreQLabels_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("short persian") << u"درآمد"_s;
        QTest::newRow("persian note")
            << u"بهای مواد با تغییر خرید یا دستور مصرف جدید، تغییر نمیکند. حقوق ثابت، اجاره، آبوبرق و سایر هزینههای عمومی در این عدد تقسیم نشدهاند."_s;
        QTest::newRow("latin led") << u"Sara Ahmadi - پورسانتی"_s;
        QTest::newRow("lines") << u"مراجعه: 12\nدرآمد: 1,200,000 تومان\nهزینه پرسنل: 0 تومان"_s;
        QTest::newRow("one long word") << u"supercalifragilisticexpialidocious"_s;
        QTest::newRow("empty") << QString();
    }
    void sizesAreQLabels() {
        QFETCH(QString, text);
        QWidget page;
        auto* wrapped = new WrappingLabel(text, &page);
        QCOMPARE(sizes(*wrapped), sizes(*plainTwin(text, &page)));
        // Asked again, from what was kept.
        QCOMPARE(sizes(*wrapped), sizes(*plainTwin(text, &page)));
    }

    // Each change after a measure, against a QLabel measured first in the changed state (QLabel
    // itself keeps a size hint across some of these changes); a second label of the same text
    // shares the measures only while it is set up the same.
    void followsEveryChange_data() {
        QTest::addColumn<QString>("change");
        for (const char* change : {"text", "bold", "pixel size", "margins", "margin", "indent", "no wrap",
                                   "minimum width", "maximum width", "selectable", "role", "frame"}) {
            QTest::newRow(change) << QString::fromLatin1(change);
        }
    }
    void followsEveryChange() {
        QFETCH(QString, change);
        const QString text = u"آخرین مراجعه: ۱۴۰۳/۰۲/۱۲ • ۴۵ روز قبل"_s;
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* wrapped = new WrappingLabel(text, &page);
        auto* twin = new WrappingLabel(text, &page);
        QLabel* plain = plainTwin(text, &page);
        for (QLabel* label : {static_cast<QLabel*>(wrapped), static_cast<QLabel*>(twin), plain}) {
            layout->addWidget(label);
        }
        page.resize(300, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QStringList before = sizes(*plain);
        QCOMPARE(sizes(*wrapped), before);
        QCOMPARE(sizes(*twin), before);

        // Styled before the change, as the measured labels were: styling sets some labels' margins.
        QLabel* changed = plainTwin(text, &page);
        changed->ensurePolished();
        for (QLabel* label : {static_cast<QLabel*>(wrapped), changed}) {
            if (change == u"text") {
                label->setText(text + u" و یک پیام"_s);
            } else if (change == u"bold" || change == u"pixel size") {
                QFont font = label->font();
                if (change == u"bold") {
                    font.setBold(true);
                } else {
                    font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 5 : 21);
                }
                label->setFont(font);
            } else if (change == u"margins") {
                label->setContentsMargins(7, 3, 11, 5);
            } else if (change == u"margin") {
                label->setMargin(6);
            } else if (change == u"indent") {
                label->setIndent(25);
            } else if (change == u"no wrap") {
                label->setWordWrap(false);
            } else if (change == u"minimum width") {
                label->setMinimumWidth(260);
            } else if (change == u"maximum width") {
                label->setMaximumWidth(90);
            } else if (change == u"selectable") {
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            } else if (change == u"frame") {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
                label->setLineWidth(3);
            } else if (change == u"role") {
                label->setProperty("role", u"sectionTitle"_s);
                label->style()->unpolish(label);
                label->style()->polish(label);
            }
        }
        const QStringList after = sizes(*changed);
        QVERIFY(after != before);
        QCOMPARE(sizes(*wrapped), after);
        // The unchanged label of the same text keeps its own sizes.
        QCOMPARE(sizes(*twin), before);
    }
};

VYR_TEST_MAIN(WrappingLabelTest)
#include "tst_wrapping_label.moc"
