// Resident memory of the application around a customer-service chat: before
// a chat page is opened, with one open and loaded, and after it is closed,
// the web engine's own processes (renderer, GPU, zygote) counted apart from
// the application's. The chat is the SaleSmartly page on the stand-in
// panel's local chat page; no network.
//
//   xvfb-run -a build/rel/bin/chat-memory [SETTLE_SECONDS]
// SETTLE_SECONDS (default 5) is the wait before each reading.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "common/on_demand.h"
#include "l10n/app_localizations.h"
#include "pages/chat/chat_pages.h"

namespace {

// Both figures are in kB and start at 0, so a process that can't be read adds nothing to a sum.
struct Memory {
    qint64 rssKb = 0;
    qint64 pssKb = 0;
};

// Picks one "Name:   123 kB" line out of a proc file. The pattern is anchored to a line start and
// needs the colon, so "Pss" doesn't match "Pss_Anon:". An unreadable file or an absent field gives
// 0.
qint64 fieldKb(const QString &path, const char *field)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QString text = QString::fromLatin1(f.readAll());
    const QRegularExpression re(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)), QRegularExpression::MultilineOption);
    return re.match(text).captured(1).toLongLong();
}

// RSS counts a shared page in full for each process, while PSS splits it among those that map it,
// so only PSS can be summed over processes without counting shared pages twice.
Memory memoryOf(qint64 pid)
{
    const QString dir = QStringLiteral("/proc/%1/").arg(pid);
    return {fieldKb(dir + QStringLiteral("status"), "VmRSS"), fieldKb(dir + QStringLiteral("smaps_rollup"), "Pss")};
}

// After the last ')' come a space, the state and the parent's pid: "412 (a b) S 398 ..." leaves
// "S" at index 0 and "398" at 1. A process that has already ended gives -1, which stops the climb
// in engineProcesses().
qint64 parentOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The name in parentheses may hold spaces; the fields after it don't.
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 1 ? rest[1].toLongLong() : -1;
}

// Every process below ours that runs the web engine.
QList<qint64> engineProcesses()
{
    const qint64 self = QCoreApplication::applicationPid();
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self) continue;
        QFile exe(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!exe.open(QIODevice::ReadOnly) || !exe.readAll().contains("QtWebEngineProcess")) continue;
        // Climbs the whole ancestry, because an engine process may be started by another one, such
        // as a zygote, instead of by the application. Reaching pid 1, 0 or -1 means it isn't ours.
        for (qint64 p = parentOf(pid); p > 1; p = parentOf(p)) {
            if (p == self) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

// Tells whether the engine's library is in the application's own address space, which is separate
// from having engine processes running.
bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

void report(const char *phase)
{
    const Memory app = memoryOf(QCoreApplication::applicationPid());
    Memory engine;
    const QList<qint64> children = engineProcesses();
    for (qint64 pid : children) {
        const Memory m = memoryOf(pid);
        engine.rssKb += m.rssKb;
        engine.pssKb += m.pssKb;
    }
    QTextStream(stdout) << phase << ": application RSS " << app.rssKb / 1024.0 << " MB (PSS " << app.pssKb / 1024.0
                        << " MB), web engine mapped " << (engineMapped() ? "yes" : "no") << "; web engine processes "
                        << children.size() << ", RSS " << engine.rssKb / 1024.0 << " MB (PSS " << engine.pssKb / 1024.0
                        << " MB)" << Qt::endl;
}

// Waits inside an event loop, so painting, timers and the page's own work go on; a plain sleep
// would hold them back until after the reading.
void settle(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Text that isn't a number becomes 0, which leaves almost no wait before the readings.
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    AppLocalizations::loadForSetting(QStringLiteral("en"));

    QProcess standin;
    standin.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/panel-standin"));
    standin.start();
    if (!standin.waitForStarted(5000) || !standin.waitForReadyRead(5000)) {
        QTextStream(stderr) << "the stand-in panel did not start" << Qt::endl;
        return 1;
    }
    const QString port = QString::fromLatin1(standin.readLine().trimmed());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(450, 760);
    window.show();
    settle(seconds);
    report("before");

    auto *page = new SalesmartlyCustomerServicePage(QStringLiteral("http://127.0.0.1:%1/salesmartly/chat").arg(port));
    layout->addWidget(page);
    bool loaded = false;
    {
        // Ends on the loaded signal or after 30 s, and the flag tells which. Both connections have
        // the loop as context, so they go with it when the block ends.
        QEventLoop wait;
        QObject::connect(page->chatView(), &ChatView::loaded, &wait, [&] {
            loaded = true;
            wait.quit();
        });
        QTimer::singleShot(30000, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (!loaded) QTextStream(stderr) << "the chat did not report that it loaded" << Qt::endl;
    settle(seconds);
    report("with a chat page");

    // Deleted at once, which also takes it out of the window and its layout; the wait that follows
    // gives engine processes time to exit before they are counted.
    delete page;
    settle(seconds);
    report("after closing it");
    QTextStream(stdout) << "web module loaded: " << (ondemand::isLoaded(QStringLiteral("web")) ? "yes" : "no") << Qt::endl;
    standin.kill();
    standin.waitForFinished(3000);
    return 0;
}
