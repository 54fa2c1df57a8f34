/*
 * Opens the geo resources page in a settings window and checks its rows, the address dialog and
 * what both write to the clash configuration. The tests share a temporary home directory that
 * holds a single data file, GEOIP.dat, so one row has a file to describe and the ASN row has none.
 * Addresses go in either straight through a row's applyUrl or through the dialog's own update and
 * reset handlers. The outcome is read back from patchClashConfigProvider, from the row's address
 * label and from the text of the dialog left on top.
 */
#include "settings_fixture.h"
#include "support/test_support.h"

#include "common/app_path.h"
#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "views/resources_view.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/message_dialog.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Finds a row by its object name and gives null when there is none. The tests look a row up again
// after a write instead of keeping the old pointer.
GeoDataListItem *geoRow(QWidget *page, const char *label)
{
    return page->findChild<GeoDataListItem *>(QString::fromLatin1(label));
}

QStringList geoDialogTexts(SettingsWindow &w)
{
    // With no dialog open the list stays empty, so a test for a message simply reads as "not
    // shown".
    QStringList out;
    if (!w.top()) return out;
    for (QLabel *l : w.top()->findChildren<QLabel *>()) out << l->text();
    return out;
}

} // namespace

// The geo resources page: the rows, the address dialog and its checks.
class TestResourcesView : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        appPath().setHomeDirOverride(m_home.path());
        QFile f(m_home.filePath(QStringLiteral("GEOIP.dat")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1536 bytes are 1.5 times 1024, which the GEOIP row must show as "1.5KB". The file is
        // closed when f goes out of scope, before the first test reads it.
        f.write(QByteArray(1536, 'x'));
    }

    void rows()
    {
        SettingsWindow w;
        auto *page = w.show(buildResourcesView());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");
        QStringList labels;
        for (GeoDataListItem *r : page->findChildren<GeoDataListItem *>()) labels << r->geoItem().label;
        QCOMPARE(labels, (QStringList{"GEOIP", "GEOSITE", "MMDB", "ASN"}));
        GeoDataListItem *geoip = geoRow(page, "GEOIP");
        // "Just now" holds because initTestCase wrote the file moments earlier.
        QCOMPARE(geoip->infoLabel()->text(), QStringLiteral("1.5KB  ·  Just now"));
        QCOMPARE(geoip->addressLabel()->text(), GeoXUrl{}.geoip);
        // A missing file leaves its line empty; the rest works.
        GeoDataListItem *asn = geoRow(page, "ASN");
        QCOMPARE(asn->infoLabel()->text(), QString());
        QVERIFY(asn->editChip() && asn->syncChip());
    }

    // What the address dialog's result does: only web addresses, and only
    // the row's own key changes.
    void address_data()
    {
        // Stored and refused are separate columns because the unchanged address is neither:
        // nothing is written and no message appears.
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("https") << "https://mirror.example/geoip.dat" << true << false;
        QTest::newRow("http") << "http://127.0.0.1:9/geoip.dat" << true << false;
        QTest::newRow("ftp") << "ftp://mirror.example/geoip.dat" << false << true;
        QTest::newRow("capital scheme") << "HTTP://mirror.example/geoip.dat" << false << true;
        QTest::newRow("no scheme") << "mirror.example/geoip.dat" << false << true;
        QTest::newRow("unchanged") << GeoXUrl{}.geoip << false << false;
    }
    void address()
    {
        QFETCH(QString, entered);
        QFETCH(bool, stored);
        QFETCH(bool, refused);
        SettingsWindow w;
        auto *page = w.show(buildResourcesView());
        const ClashConfig before = patchClashConfigProvider.read();
        geoRow(page, "GEOIP")->applyUrl(entered);
        w.settle();
        const ClashConfig after = patchClashConfigProvider.read();
        if (stored) {
            // Compares the whole configuration, so a write that touched another key beside geoip
            // would fail here too.
            QCOMPARE(after, before.with(&ClashConfig::geoXUrl, before.geoXUrl.with(&GeoXUrl::geoip, entered)));
            QCOMPARE(geoRow(page, "GEOIP")->addressLabel()->text(), entered);
        } else {
            QCOMPARE(after, before);
        }
        QCOMPARE(geoDialogTexts(w).contains(QStringLiteral("Invalid url")), refused);
        if (!refused) return;
        // The message names the row it belongs to.
        QVERIFY(geoDialogTexts(w).contains(QStringLiteral("GEOIP")));
        // Once the message is closed, the address dialog is back with what
        // was typed.
        w.top()->content()->findChildren<MaterialButton *>().last()->click();
        auto *again = w.dialog<UpdateGeoUrlFormDialog>();
        QVERIFY(again);
        QCOMPARE(again->field()->text(), entered);
    }

    void dialog()
    {
        SettingsWindow w;
        auto *page = w.show(buildResourcesView());
        GeoDataListItem *site = geoRow(page, "GEOSITE");
        // At the default: no reset.
        site->updateUrl();
        auto *d = w.dialog<UpdateGeoUrlFormDialog>();
        QVERIFY(d);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(d);
        QVERIFY(!d->resetButton());
        // An empty field keeps the dialog open.
        d->field()->setText(QString());
        d->handleUpdate();
        w.settle();
        // Still the same dialog object, not a new one opened in its place.
        QCOMPARE(w.top()->content(), d);
        d->field()->setText(QStringLiteral("https://mirror.example/geosite.dat"));
        d->handleUpdate();
        w.settle();
        QVERIFY(!w.top());
        QCOMPARE(patchClashConfigProvider.read().geoXUrl.geosite, QStringLiteral("https://mirror.example/geosite.dat"));
        // Away from the default: Reset stores the default.
        site = geoRow(page, "GEOSITE");
        // The stored address now differs from the default, which is what makes the reset button
        // appear.
        site->updateUrl();
        d = w.dialog<UpdateGeoUrlFormDialog>();
        QVERIFY(d && d->resetButton());
        d->handleReset();
        w.settle();
        QCOMPARE(patchClashConfigProvider.read().geoXUrl.geosite, GeoXUrl{}.geosite);
    }
};

DOVRIN_TEST_MAIN(TestResourcesView)
#include "tst_resources_view.moc"
