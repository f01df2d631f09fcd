#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "core/let_go.h"
#include "support/test_main.h"

namespace {

// Notes the thread it was freed on; a moved-from one notes nothing.
struct Tracked {
    explicit Tracked(std::shared_ptr<std::atomic<QThread*>> freed) : freedOn(std::move(freed)) {}
    Tracked(Tracked&&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() {
        if (freedOn) {
            freedOn->store(QThread::currentThread());
        }
    }
    std::shared_ptr<std::atomic<QThread*>> freedOn;
};

}  // namespace

class TestLetGo : public QObject {
    Q_OBJECT

private slots:
    // The window's thread drops a parcel's copies, with its value in it or taken out on a worker:
    // the value is freed on another thread either way.
    void parcelIsFreedOffTheDroppingThread_data() {
        QTest::addColumn<bool>("taken");
        QTest::newRow("never taken") << false;
        QTest::newRow("taken on a worker") << true;
    }
    void parcelIsFreedOffTheDroppingThread() {
        QFETCH(bool, taken);
        auto freed = std::make_shared<std::atomic<QThread*>>(nullptr);
        {
            Parcel<Tracked> parcel{Tracked(freed)};
            const Parcel<Tracked> copy = parcel;
            if (taken) {
                std::unique_ptr<QThread> worker(
                    QThread::create([&parcel] { const Tracked value = parcel.take(); }));
                worker->start();
                worker->wait();
            }
        }
        QTRY_VERIFY(freed->load() != nullptr);
        QVERIFY(freed->load() != QThread::currentThread());
    }

    // A held value is freed on another thread when the holder goes and when it is given a new
    // value; the new one stays held, and goes off the window's thread with the holder.
    void heldValueIsFreedOffTheWindowThread_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("holder destroyed") << false;
        QTest::newRow("given a new value") << true;
    }
    void heldValueIsFreedOffTheWindowThread() {
        QFETCH(bool, replaced);
        auto freed = std::make_shared<std::atomic<QThread*>>(nullptr);
        auto next = std::make_shared<std::atomic<QThread*>>(nullptr);
        {
            FreedElsewhere<Tracked> held{Tracked(freed)};
            if (replaced) {
                held = Tracked(next);
                QTRY_VERIFY(freed->load() != nullptr);
                QVERIFY(held.freedOn == next);
                QCOMPARE(next->load(), nullptr);
            }
        }
        QTRY_VERIFY(freed->load() != nullptr);
        QVERIFY(freed->load() != QThread::currentThread());
        // The new value goes with the holder, off the window's thread as well.
        if (replaced) {
            QTRY_VERIFY(next->load() != nullptr);
            QVERIFY(next->load() != QThread::currentThread());
        }
    }
};

VYR_TEST_MAIN(TestLetGo)
#include "tst_let_go.moc"
