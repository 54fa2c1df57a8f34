// Runs inside a private D-Bus session with an unlocked gnome-keyring, so the
// token store is checked against a real Secret Service.

#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>

#include "common/panel/api_service.h"
#include "common/panel/credential_store.h"
#include "support/test_support.h"

class TestPanelCredentialsKeyring : public QObject {
    Q_OBJECT
    const QString m_service = QStringLiteral("DovrinVPN-test");

    QString read(KeychainCredentialStore &store, const QString &key)
    {
        const auto r = QCoro::waitFor(store.read(key));
        if (r.isError()) return QStringLiteral("<error: %1>").arg(r.message);
        return r.data->value_or(QStringLiteral("<none>"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a Secret Service (scripts/with-keyring.sh)");
    }

    void writeReadRemove()
    {
        KeychainCredentialStore store(m_service);
        QCOMPARE(read(store, "probe"), QStringLiteral("<none>"));
        QVERIFY(QCoro::waitFor(store.write("probe", "s3cret-密码")).isSuccess());
        QCOMPARE(read(store, "probe"), QStringLiteral("s3cret-密码"));
        QVERIFY(QCoro::waitFor(store.write("probe", "second")).isSuccess());
        QCOMPARE(read(store, "probe"), QStringLiteral("second"));
        QVERIFY(QCoro::waitFor(store.remove("probe")).isSuccess());
        QCOMPARE(read(store, "probe"), QStringLiteral("<none>"));
        // Removing what is not there is no failure.
        QVERIFY(QCoro::waitFor(store.remove("probe")).isSuccess());
    }

    // The token survives a restart of the client and is gone after sign-out,
    // together with the remembered e-mail and password.
    void tokenLifecycle()
    {
        auto store = std::make_shared<KeychainCredentialStore>(m_service);
        {
            ApiService api(store);
            QCoro::waitFor(api.saveToken("tok-abc"));
        }
        QVERIFY(QCoro::waitFor(store->write("email", "a@example.com")).isSuccess());
        QVERIFY(QCoro::waitFor(store->write("password", "pw+1")).isSuccess());

        ApiService restarted(store);
        QVERIFY(!restarted.token());
        QCoro::waitFor(restarted.loadSavedToken());
        QCOMPARE(restarted.token(), QStringLiteral("tok-abc"));

        QCoro::waitFor(restarted.clearSavedToken());
        QVERIFY(!restarted.token());
        QCOMPARE(read(*store, "auth_token"), QStringLiteral("<none>"));
        QCOMPARE(read(*store, "email"), QStringLiteral("<none>"));
        QCOMPARE(read(*store, "password"), QStringLiteral("<none>"));
    }

    // Nothing of the secret ends up in a plain file under the home folder.
    void noPlainFileFallback()
    {
        KeychainCredentialStore store(m_service);
        QVERIFY(QCoro::waitFor(store.write("plain-check", "needle-5f2e")).isSuccess());
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.size() > 1 << 20 || !f.open(QIODevice::ReadOnly)) continue;
            QVERIFY2(!f.readAll().contains("needle-5f2e"), qPrintable(f.fileName()));
        }
        QVERIFY(QCoro::waitFor(store.remove("plain-check")).isSuccess());
    }
};

DOVRIN_TEST_CORE_MAIN(TestPanelCredentialsKeyring)
#include "tst_panel_credentials_keyring.moc"
