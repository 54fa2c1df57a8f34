// Reading a knowledge list answer in the order of its categories: the key
// order found in the answer's text, then the categories merged in it.
#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "models/panel/support_records.h"

// An answer with n categories of one article each, in an order that is not
// the sorted one, as the panel's own order rarely is.
static QByteArray makeAnswer(int n)
{
    QByteArray text = "{\"data\":{";
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ',';
        const int key = (i * 7919) % n;
        text += "\"category " + QByteArray::number(key) + "\":[{\"id\":" + QByteArray::number(i) +
                ",\"category\":\"c\",\"title\":\"t\",\"updated_at\":1}]";
    }
    text += "}}";
    return text;
}

static void BM_KnowledgeListInAnswerOrder(benchmark::State &state)
{
    const QByteArray answer = makeAnswer(int(state.range(0)));
    const QJsonObject body = QJsonDocument::fromJson(answer).object();
    for (auto _ : state) {
        const QStringList order = jsonKeyOrder(answer, {QStringLiteral("data")});
        benchmark::DoNotOptimize(KnowledgeListResponse::fromJson(body, order));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KnowledgeListInAnswerOrder)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
