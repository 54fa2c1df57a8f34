/*
 * Checks that writes through the providers of profiles, scripts and single settings end up in the
 * Config that globalState() holds. A case seeds a list or value with set(), changes it through the
 * provider or its notifier, and reads the outcome back from globalState().config(), so the
 * write-back is tested along with the operation itself. NoticeCounter shows how many notices a
 * provider gave. Each case starts from resetState() and has to end with no live node in the store,
 * so no container carries over into the next case.
 */
#include "state_fixture.h"
#include "support/test_support.h"

// The settings containers over the settings document.
class TestSettingsState : public QObject {
    Q_OBJECT

    static Profile profile(const QString &id, std::optional<QString> label = std::nullopt)
    {
        Profile p;
        p.id = id;
        p.label = std::move(label);
        return p;
    }
    // Keeps order and duplicates, so comparing the result checks positions as well as membership.
    static QStringList ids(const Profiles &list)
    {
        QStringList out;
        for (const Profile &p : list) out.append(p.id);
        return out;
    }

private Q_SLOTS:
    void init() { resetState(); }
    void cleanup()
    {
        // The counters are locals of the case and are gone by now. Flushing drops what nobody
        // uses, so a node still alive here means a subscription outlived its case.
        store::Store::instance().flush();
        QCOMPARE(store::Store::instance().liveNodes(), 0);
    }

    void setProfileReplacesInPlaceOrAppends()
    {
        profilesProvider.set({profile("a"), profile("b"), profile("c")});
        Profile updated = profile("b");
        updated.url = "http://new";
        // The stored copy must come back with this flag off, while the url set beside it is kept.
        updated.isUpdating = true;
        profilesProvider.notifier().setProfile(updated);
        profilesProvider.notifier().setProfile(profile("d"));
        const Profiles list = globalState().config().profiles;
        QCOMPARE(ids(list), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(list[1].url, QStringLiteral("http://new"));
        QVERIFY(!list[1].isUpdating);
    }

    void setProfileLabel_data()
    {
        QTest::addColumn<QList<Profile>>("existing");
        QTest::addColumn<Profile>("added");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::newRow("free") << Profiles{profile("a", "Home")} << profile("b", "Work") << std::optional<QString>("Work");
        QTest::newRow("taken") << Profiles{profile("a", "Home")} << profile("b", "Home")
                               << std::optional<QString>("Home(1)");
        QTest::newRow("taken twice") << Profiles{profile("a", "Home"), profile("c", "Home(1)")} << profile("b", "Home")
                                     << std::optional<QString>("Home(2)");
        // A profile does not clash with itself: id a is being replaced, so Home gets no suffix.
        QTest::newRow("own label") << Profiles{profile("a", "Home")} << profile("a", "Home")
                                   << std::optional<QString>("Home");
        // An unlabelled profile is given a label only on a clash. No stored label equals its id b,
        // so it stays unset.
        QTest::newRow("none stays none") << Profiles{profile("a", "Home")} << profile("b")
                                         << std::optional<QString>();
        // Here the label of a equals the new profile's id, so the unlabelled b is given b(1).
        QTest::newRow("id taken as label") << Profiles{profile("a", "b")} << profile("b")
                                           << std::optional<QString>("b(1)");
    }
    void setProfileLabel()
    {
        QFETCH(QList<Profile>, existing);
        QFETCH(Profile, added);
        QFETCH(std::optional<QString>, label);
        profilesProvider.set(existing);
        profilesProvider.notifier().setProfile(added);
        QCOMPARE(getProfile(globalState().config().profiles, added.id)->label, label);
    }

    void deleteProfileById()
    {
        // Two entries share the id a, and one delete has to remove both.
        profilesProvider.set({profile("a"), profile("b"), profile("a")});
        // Created after the seed, so it counts the two deletes alone.
        NoticeCounter counter(profilesProvider);
        profilesProvider.notifier().deleteProfileById("a");
        QCOMPARE(ids(globalState().config().profiles), QStringList{"b"});
        profilesProvider.notifier().deleteProfileById("unknown"); // a new list all the same
        QCOMPARE(ids(globalState().config().profiles), QStringList{"b"});
        QCOMPARE(counter.count, 2);
    }

    void scriptOperations()
    {
        const Script one{"1", "One", "a"}, two{"2", "Two", "b"};
        scriptsProvider.set({one});
        NoticeCounter counter(scriptsProvider);
        scriptsProvider.notifier().setScript(two);
        // The id 1 is already stored, so this replaces the entry at index 0 and the size stays 2.
        scriptsProvider.notifier().setScript(one.with(&Script::content, QStringLiteral("changed")));
        Scripts list = globalState().config().scripts;
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].content, QStringLiteral("changed"));
        QVERIFY(scriptsProvider.notifier().isExits("Two"));
        QVERIFY(!scriptsProvider.notifier().isExits("two"));
        scriptsProvider.notifier().del("unknown");
        // Two setScript calls and the delete of an unknown id: the delete removes nothing but
        // still gives a notice.
        QCOMPARE(counter.count, 3);
        QCOMPARE(globalState().config().scripts.size(), 2);
        scriptsProvider.notifier().del("1");
        QCOMPARE(globalState().config().scripts, Scripts{two});
    }

    void equalWriteLeavesTheDocumentAlone()
    {
        NoticeCounter dns(overrideDnsProvider);
        NoticeCounter config(configStateProvider);
        // The value is already false after the reset, so neither this write nor the identity
        // update below may give a notice, on the setting or on the whole config.
        overrideDnsProvider.set(false);
        overrideDnsProvider.notifier().update([](bool v) { return v; });
        QCOMPARE(dns.count, 0);
        QCOMPARE(config.count, 0);
        overrideDnsProvider.set(true);
        QCOMPARE(dns.count, 1);
        QCOMPARE(config.count, 1);
        QVERIFY(configStateProvider.read().overrideDns);
    }

    void writeBackKeepsTheOtherSlices()
    {
        NoticeCounter watched(appSettingProvider);
        appSettingProvider.notifier().updateState(
            [](const AppSettingProps &a) { return a.with(&AppSettingProps::openLogs, true); });
        // Not watched: goes straight into the document.
        patchClashConfigProvider.set(ClashConfig().with(&ClashConfig::mixedPort, 7000));
        currentProfileIdProvider.set(QStringLiteral("p"));
        const Config &c = globalState().config();
        QVERIFY(c.appSetting.openLogs);
        QCOMPARE(c.patchClashConfig.mixedPort, 7000);
        QCOMPARE(c.currentProfileId, std::optional<QString>("p"));
        // Nobody wrote this slice, so it must still equal its default after the three writes to
        // its neighbours.
        QCOMPARE(c.networkProps, NetworkProps());
        // Only updateState counts: writes to other slices must not reach a listener of this one.
        QCOMPARE(watched.count, 1);
        QCOMPARE(configStateProvider.read(), c);
    }
};

DOVRIN_TEST_CORE_MAIN(TestSettingsState)
#include "tst_settings_state.moc"
