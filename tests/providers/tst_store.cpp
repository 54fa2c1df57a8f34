/*
 * Tests the store's rules on a small document: when a write notifies, when it is written back,
 * when derived values are recomputed and when unused nodes are discarded. Containers build their
 * value from doc and write changes back to it through onUpdate; derived providers compute from
 * those containers through a Reader. The run counters and writes are globals that the callbacks
 * raise, so a case can tell a recomputation from a published change. init() has to reset them and
 * doc before a case touches a provider, and cleanup() checks that no node survived.
 */
#include "providers/store.h"
#include "support/test_support.h"

// A stand-in for the global state: the containers below write their slices
// back here, and count the writes.
namespace {

struct Doc {
    bool flag = false;
    int number = 0;
    QStringList names;
    QMap<QString, QString> queries;
};
Doc doc;
// Shared by all the containers, so a case that checks it must know of every write it causes.
int writes = 0;

class Flag : public store::Container<bool> {
public:
    bool build() override { return doc.flag; }
    void onUpdate(const bool &v) override
    {
        doc.flag = v;
        ++writes;
    }
};

class Number : public store::Container<int> {
public:
    int build() override { return doc.number; }
    void onUpdate(const int &v) override
    {
        doc.number = v;
        ++writes;
    }
};

class Names : public store::Container<QStringList> {
public:
    QStringList build() override { return doc.names; }
    void onUpdate(const QStringList &v) override
    {
        doc.names = v;
        ++writes;
    }
    // Builds a new list, as every list operation must.
    void add(const QString &name)
    {
        // The copy shares its storage with the current state until append detaches it. The state
        // stays untouched, and set() sees a list with other storage and treats it as a change.
        QStringList next = state();
        next.append(name);
        set(next);
    }
};

class Query : public store::Container<QString> {
public:
    explicit Query(QString key) : m_key(std::move(key)) {}
    // A key without an entry gives an empty string and adds nothing to the map; only onUpdate
    // inserts.
    QString build() override { return doc.queries.value(m_key); }
    void onUpdate(const QString &v) override
    {
        doc.queries.insert(m_key, v);
        ++writes;
    }

private:
    QString m_key;
};

const store::ContainerProvider<Flag> flagProvider("flagProvider");
const store::ContainerProvider<Number> numberProvider("numberProvider");
const store::ContainerProvider<Names> namesProvider("namesProvider");
const store::ContainerFamily<Query, QString> textQueryProvider("textQueryProvider");

int parityRuns = 0;
bool computeIsEven(store::Reader &r)
{
    ++parityRuns;
    return r.watch(numberProvider) % 2 == 0;
}
const store::DerivedProvider<bool> isEvenProvider("isEvenProvider", computeIsEven);

// Counts computations, whether or not their result differs from the last one and is published.
int summaryRuns = 0;
QString computeSummary(store::Reader &r)
{
    ++summaryRuns;
    // Reads the number both directly and through isEven: one change of the
    // number must give one recomputation with both inputs new.
    const int n = r.watch(numberProvider);
    const bool even = r.watch(isEvenProvider);
    return QStringLiteral("%1 %2").arg(n).arg(even ? "even" : "odd");
}
const store::DerivedProvider<QString> summaryProvider("summaryProvider", computeSummary);

int countRuns = 0;
int computeNameCount(store::Reader &r)
{
    ++countRuns;
    // Only the size is a dependency: replacing one name by another leaves this computation alone.
    return r.select(namesProvider, [](const QStringList &l) { return l.size(); });
}
const store::DerivedProvider<int> nameCountProvider("nameCountProvider", computeNameCount);

// Reads the number only while the flag is on.
int computeGated(store::Reader &r)
{
    // The conditional evaluates one branch, so the number becomes a dependency only in runs where
    // the flag is on. The -1 marks the off state.
    return r.watch(flagProvider) ? r.watch(numberProvider) : -1;
}
const store::DerivedProvider<int> gatedProvider("gatedProvider", computeGated);

QString computeShout(store::Reader &r, const QString &key)
{
    return r.watch(textQueryProvider(key)).toUpper();
}
const store::DerivedFamily<QString, QString> shoutProvider("shoutProvider", computeShout);

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        doc = Doc{};
        writes = parityRuns = summaryRuns = countRuns = 0;
    }
    void cleanup()
    {
        // The contexts of a case are destroyed when it returns, which ends their subscriptions.
        // Flushing discards the unused nodes now instead of in a later turn of the event loop.
        store::Store::instance().flush();
        QCOMPARE(store::Store::instance().liveNodes(), 0);
    }

    void equalWriteNeitherNotifiesNorWritesBack()
    {
        QObject view;
        QList<bool> seen;
        bool stateDuringNotice = false;
        flagProvider.listen(&view, [&](bool v) {
            seen.append(v);
            stateDuringNotice = doc.flag;
        });
        flagProvider.set(true);
        QCOMPARE(seen, QList<bool>{true});
        QCOMPARE(writes, 1);
        QVERIFY(stateDuringNotice); // written back before the first listener runs
        // Both writes give the value already held, so neither the listener nor onUpdate may run
        // again.
        flagProvider.set(true);
        flagProvider.notifier().update([](bool) { return true; });
        QCOMPARE(seen.size(), 1);
        QCOMPARE(writes, 1);
    }

    void writeWithoutLiveContainerReachesTheState()
    {
        QCOMPARE(store::Store::instance().liveNodes(), 0);
        numberProvider.set(7);
        QCOMPARE(doc.number, 7);
        QCOMPARE(writes, 1);
        // This read makes a node live without any listener, which is why a flush must follow
        // before the count is zero.
        QCOMPARE(numberProvider.read(), 7); // a new container builds from the state
        store::Store::instance().flush();
        QCOMPARE(store::Store::instance().liveNodes(), 0);
    }

    void collectionsCompareByStorage()
    {
        QObject view;
        int notices = 0;
        namesProvider.listen(&view, [&](const QStringList &) { ++notices; });
        // Kept in a variable so that both writes below pass the same storage.
        QStringList list{"a"};
        namesProvider.set(list);
        QCOMPARE(notices, 1);
        namesProvider.set(list); // the same list again
        QCOMPARE(notices, 1);
        namesProvider.set(QStringList{"a"}); // equal, but a new list
        QCOMPARE(notices, 2);
        namesProvider.notifier().add("b");
        QCOMPARE(notices, 3);
        QCOMPARE(doc.names, (QStringList{"a", "b"}));
    }

    void boundedListWritesAlwaysNotify()
    {
        // Two bounded lists never count as the same, even when both are empty, so writing one is
        // always a change.
        QVERIFY(!store::sameStored(FixedList<int>(3), FixedList<int>(3)));
        QVERIFY(store::sameStored(QStringList(), QStringList()));
        // NaN differs from itself, so it counts as a change even against an equal NaN.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!store::sameStored(nan, nan));
    }

    void derivedRecomputesOnlyWhenAnInputChanged()
    {
        QObject view;
        QList<bool> seen;
        isEvenProvider.listen(&view, [&](bool v) { seen.append(v); });
        // Listening computes the value once, for number 0, but does not report it.
        QCOMPARE(parityRuns, 1);
        numberProvider.set(2); // even stays even: recomputed, not published
        QCOMPARE(parityRuns, 2);
        QVERIFY(seen.isEmpty());
        numberProvider.set(3);
        QCOMPARE(seen, QList<bool>{false});
        numberProvider.set(3); // no change of the input: no recomputation
        // The three runs are for the numbers 0, 2 and 3; the repeated 3 adds none.
        QCOMPARE(parityRuns, 3);
        flagProvider.set(true); // not an input
        QCOMPARE(parityRuns, 3);
    }

    void diamondRecomputesOnceWithNewInputs()
    {
        QObject view;
        QStringList seen;
        // The last argument asks for the current value at once, which gives the first entry, "0
        // even".
        summaryProvider.listen(&view, [&](const QString &s) { seen.append(s); }, true);
        QCOMPARE(seen, QStringList{"0 even"});
        // Drops the run made by listening, so that only the change below is counted.
        summaryRuns = 0;
        numberProvider.set(1);
        // A recomputation with a stale parity would have put "1 even" in between.
        QCOMPARE(seen, (QStringList{"0 even", "1 odd"}));
        QCOMPARE(summaryRuns, 1);
    }

    void selectedPartGatesRecomputation()
    {
        QObject view;
        int notices = 0;
        nameCountProvider.listen(&view, [&](int) { ++notices; });
        namesProvider.set(QStringList{"x"});
        QCOMPARE(notices, 1);
        const int runs = countRuns;
        namesProvider.set(QStringList{"y"}); // same size: the selection is unchanged
        QCOMPARE(countRuns, runs);
        QCOMPARE(notices, 1);
    }

    void dependenciesFollowTheLastComputation()
    {
        QObject view;
        QList<int> seen;
        gatedProvider.listen(&view, [&](int v) { seen.append(v); });
        numberProvider.set(5); // not read while the flag is off
        QVERIFY(seen.isEmpty());
        flagProvider.set(true);
        numberProvider.set(6);
        flagProvider.set(false);
        // Turning the flag on publishes 5, the number written while nobody read it; then 6 follows
        // as a live input, and turning it off gives -1.
        QCOMPARE(seen, (QList<int>{5, 6, -1}));
    }

    void familyMembersAreKeyedByArgument()
    {
        QObject view;
        QStringList seenA, seenB;
        textQueryProvider("a").listen(&view, [&](const QString &s) { seenA.append(s); });
        textQueryProvider("b").listen(&view, [&](const QString &s) { seenB.append(s); });
        QVERIFY(textQueryProvider("a") == textQueryProvider("a"));
        QVERIFY(!(textQueryProvider("a") == textQueryProvider("b")));
        // Each call makes a provider for the key, yet both lead to one container, found by the
        // argument.
        QCOMPARE(&textQueryProvider("a").notifier(), &textQueryProvider("a").notifier());
        QCOMPARE(textQueryProvider.liveMembers(), 2);
        QCOMPARE(textQueryProvider("a").name(), QStringLiteral("textQueryProvider(a)"));

        textQueryProvider("a").set("hk");
        QCOMPARE(seenA, QStringList{"hk"});
        QVERIFY(seenB.isEmpty());
        QCOMPARE(textQueryProvider("b").read(), QString());
        QCOMPARE(shoutProvider("a").read(), QStringLiteral("HK"));
        QCOMPARE(shoutProvider("b").read(), QString());
        // Nobody listens to these two; the reads above keep them alive until the event loop turns.
        QCOMPARE(shoutProvider.liveMembers(), 2);
    }

    void destroyingTheContextUnsubscribes()
    {
        int notices = 0;
        {
            // On the heap, so the case can end the subscriptions at a chosen point and then look
            // at the store.
            auto *view = new QObject;
            summaryProvider.listen(view, [&](const QString &) { ++notices; });
            textQueryProvider("x").listen(view, [&](const QString &) { ++notices; });
            numberProvider.set(1);
            // Only the summary has changed, from "0 even" to "1 odd"; the text query was not
            // written.
            QCOMPARE(notices, 1);
            delete view;
        }
        numberProvider.set(2);
        QCOMPARE(notices, 1);
        // Discarded only once control is back in the event loop.
        QVERIFY(store::Store::instance().liveNodes() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(store::Store::instance().liveNodes(), 0);
        QCOMPARE(textQueryProvider.liveMembers(), 0);
        QCOMPARE(summaryProvider.read(), QStringLiteral("2 even")); // rebuilt from the state
    }

    void listenerMayWriteAnotherContainer()
    {
        QObject view;
        QList<bool> parity;
        // The write happens inside the flag's own notice. The number goes from 0 to 3, so parity
        // changes once, to false.
        flagProvider.listen(&view, [](bool on) { numberProvider.set(on ? 3 : 4); });
        isEvenProvider.listen(&view, [&](bool v) { parity.append(v); });
        flagProvider.set(true);
        QCOMPARE(parity, QList<bool>{false});
        QCOMPARE(doc.number, 3);
    }

    void selectingListenerFiresOnlyForItsPart()
    {
        QObject view;
        QList<int> sizes;
        namesProvider.select(&view, [](const QStringList &l) { return l.size(); }, [&](int n) { sizes.append(n); });
        namesProvider.set(QStringList{"a"});
        namesProvider.set(QStringList{"b"});
        namesProvider.set(QStringList{"b", "c"});
        // The starting size 0 is not reported, and replacing a by b keeps the size at 1, so three
        // writes give two calls.
        QCOMPARE(sizes, (QList<int>{1, 2}));
    }
};

DOVRIN_TEST_CORE_MAIN(TestStore)
#include "tst_store.moc"
