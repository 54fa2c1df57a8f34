// A long notice or article as the rich-content view shows it: a 200 KB
// Markdown text with headings, lists, tables, code and 50 images, from the
// call that sets it to the first painted frame. Images stay placeholders
// (they load afterwards, off this path); the whole text is parsed in a
// worker meanwhile, so the CPU column (this thread) is the figure that the
// window feels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include "common/rich_text.h"
#include "widgets/rich_content.h"
#include "widgets/theme.h"

static QString article(int bytes, int images)
{
    QString md;
    int section = 0;
    int image = 0;
    while (md.size() < bytes) {
        ++section;
        md += QStringLiteral("## Section %1: what changes\n\n").arg(section);
        md += QStringLiteral("From **next week** the servers in *Tokyo* and `sg-2` move to new hardware. "
                             "Read [the announcement](https://example.com/news/%1) before you renew.\n\n").arg(section);
        md += QStringLiteral("- faster routes for streaming\n- a new relay in Frankfurt\n  - with IPv6\n1. update the app\n2. refresh the subscription\n\n");
        md += QStringLiteral("| Plan | Traffic | Price |\n|---|---|---|\n| Basic | 100 GB | ¥15 |\n| Pro | 500 GB | ¥45 |\n\n");
        md += QStringLiteral("> Keep the old profile until the switch is done.\n\n```\nproxies:\n  - name: a\n    server: a.example.com\n```\n\n");
        if (image < images && section % 2 == 0) {
            md += QStringLiteral("![Figure %1](http://127.0.0.1:9/img/fig%1.png)\n\n").arg(image);
            ++image;
        }
    }
    while (image < images) {
        md += QStringLiteral("![Figure %1](http://127.0.0.1:9/img/fig%1.png)\n\n").arg(image);
        ++image;
    }
    return md;
}

static void BM_RichContentFirstFrame(benchmark::State &state)
{
    const QString md = article(200 * 1024, 50);
    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto view = std::make_unique<RichContentView>();
        view->resize(frame.size());
        view->setContent(md);
        QPainter p(&frame);
        view->render(&p);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        p.end();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["images"] = 50;
    state.counters["kB"] = double(md.toUtf8().size()) / 1024.0;
}
BENCHMARK(BM_RichContentFirstFrame)->Unit(benchmark::kMillisecond);

// The conversion alone (detection, cmark-gfm, image rewrite).
static void BM_RichContentConvert(benchmark::State &state)
{
    const QString md = article(200 * 1024, 50);
    for (auto _ : state) {
        auto prepared = richtext::prepareImages(richtext::contentToHtml(md));
        benchmark::DoNotOptimize(prepared.html.constData());
    }
}
BENCHMARK(BM_RichContentConvert)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// The whole article parsed with the style sheet and laid out: the work the
// worker and the later layout do after the first frame.
static void BM_RichContentWholeDocument(benchmark::State &state)
{
    const auto prepared = richtext::prepareImages(richtext::contentToHtml(article(200 * 1024, 50)));
    for (auto _ : state) {
        QTextDocument doc;
        doc.setDefaultStyleSheet(richContentStyleSheet(Theme::application()));
        doc.setHtml(prepared.html);
        doc.setTextWidth(800);
        benchmark::DoNotOptimize(doc.size());
    }
}
BENCHMARK(BM_RichContentWholeDocument)->Unit(benchmark::kMillisecond);
