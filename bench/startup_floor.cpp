// The floor of the start-up benchmark: a bare Qt window of the application's
// size, reporting its first frame the way the application does, so both are
// measured alike on the same machine in the same run.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <QWidget>
#include <QTimer>

#include <time.h>
#include <cstdio>
void PROBE(const char*n){timespec t;clock_gettime(CLOCK_REALTIME,&t);fprintf(stderr,"PROBE %s %.3f\n",n,t.tv_sec*1e3+t.tv_nsec/1e6);}
namespace {
class BareWindow : public QWidget {
public:
    explicit BareWindow(QElapsedTimer clock) : m_clock(clock) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_reported) return;
        m_reported = true;PROBE("frame");
        QTextStream(stdout) << "first frame shown after " << m_clock.elapsed() << " ms (at "
                            << QDateTime::currentMSecsSinceEpoch() << ")" << Qt::endl;
    }

private:
    QElapsedTimer m_clock;
    bool m_reported = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    PROBE("main");QApplication app(argc, argv);PROBE("qapp");
    BareWindow window(clock);
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(800, 600);
    window.show();PROBE("shown");
    QTimer::singleShot(0,[]{PROBE("turn1");});return app.exec();
}
