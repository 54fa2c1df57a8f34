/*
 * Feeds one raw byte string to the application's own parsers and checks after each step that a
 * stated rule still holds, such as a bound on a result or a value that survives being written and
 * read back. Each reader takes its bytes through bytesOf, passes them to the code it drives, and
 * ends in expect, which aborts the process on a broken rule. A json::JsonError raised inside
 * tolerant counts as a proper refusal of the input, not as a failure. The table kEntries ties a
 * name to each reader, and callers reach them through all and find. Only the settings reader
 * touches the disk, under a path that belongs to the process.
 */
#include "readers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/bounded.h"
#include "common/commerce_rules.h"
#include "common/config_scrambler.h"
#include "common/invite_rules.h"
#include "common/panel/http_client.h"
#include "common/panel/txt_document.h"
#include "common/preferences.h"
#include "common/rich_text.h"
#include "common/subscription_card_logic.h"
#include "common/unix_time.h"
#include "common/utils.h"
#include "common/yaml_writer.h"
#include "core/core_groups.h"
#include "core/core_protocol.h"
#include "models/config.h"
#include "models/panel/commerce.h"
#include "models/panel/panel_json.h"
#include "models/panel/plan_order.h"
#include "models/panel/remote_config.h"
#include "models/panel/subscription.h"
#include "models/panel/support_records.h"
#include "models/profile.h"
#include "models/runtime.h"
#include "plugins/proxy_record.h"
#include "startup_settings.h"

namespace fuzzreaders {

namespace {

// Aborting rather than throwing means a rule broken deep inside a tolerant call cannot be mistaken
// for a refusal, and the fuzzer keeps the input that led here.
[[noreturn]] void broken(const char *rule)
{
    std::fprintf(stderr, "reader rule broken: %s\n", rule);
    std::abort();
}

// Unlike assert, this check is not removed when NDEBUG is defined, so the rules hold in the normal
// build's replay too. The text names the rule in the log.
void expect(bool holds, const char *rule)
{
    if (!holds) broken(rule);
}

// Makes an owned copy, so no parser depends on the caller's buffer. The qMin is needed because
// first must not be asked for more than the view holds: 70,000 bytes are cut to 65,536, while 10
// bytes stay 10.
QByteArray bytesOf(QByteArrayView input)
{
    return input.first(qMin(input.size(), kMaxInput)).toByteArray();
}

// An empty result means the bytes are not JSON, which includes empty input. A document that is
// returned may still be an array, so callers that need an object test for it.
std::optional<QJsonDocument> parsedJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

// A reader may refuse a value with json::JsonError; nothing else may escape.
template <class F>
void tolerant(F &&read)
{
    // A refusal abandons the rest of the lambda, so reads that should each get their turn are put
    // in separate tolerant calls.
    try {
        read();
    } catch (const json::JsonError &) {
    }
}

// ---- The core's socket ----------------------------------------------------

// The payload of an event, read the way the event manager delivers it.
void readEventPayload(const CoreEvent &event)
{
    tolerant([&] {
        // There is no default branch, so a compiler can warn when a new event type has no case
        // here. The payload's expected shape depends on the type: an object for the first three, a
        // string for the last two.
        switch (event.type) {
        case CoreEventType::log: Log::fromJson(json::read<QJsonObject>(event.data)); break;
        case CoreEventType::delay: Delay::fromJson(json::read<QJsonObject>(event.data)); break;
        case CoreEventType::request: TrackerInfo::fromJson(json::read<QJsonObject>(event.data)); break;
        case CoreEventType::loaded:
        case CoreEventType::crash: json::read<QString>(event.data); break;
        }
    });
}

// An answer's data, read as the controller reads a "getProxies" answer.
void readAnswerData(const ActionResult &answer)
{
    // The data may be the object itself or a string holding the object's JSON text. One layer of
    // text is unwrapped, and whatever is not an object after that is dropped.
    QJsonValue data = answer.data;
    if (data.isString()) {
        const auto doc = parsedJson(data.toString().toUtf8());
        if (!doc || !doc->isObject()) return;
        data = doc->object();
    }
    if (!data.isObject()) return;
    tolerant([&] {
        const QList<Group> groups =
            buildGroups(data.toObject(), QStringLiteral("https://t.example/204"), {}, {}, ProxiesSortType::delay);
        // Every name looked up comes from the list it is looked up in, so the search starts from a
        // group that exists, whatever the input says about the group's members.
        for (const Group &g : groups) computeRealSelectedProxyState(g.name, groups, {});
    });
}

// Splits the same stream twice, once in one piece and once in small reads, and demands equal
// lines. Each line is then decoded, and an answer goes on to the event reader or the answer
// reader.
void coreLine(QByteArrayView input)
{
    // The cast to uchar below keeps the step between 1 and 17: byte 65 gives 1 + 65 % 17 = 15. A
    // signed byte of -16 would give -15, and the loop over the chunks would never reach the end.
    const QByteArray bytes = bytesOf(input);
    // The first byte sets how the stream is cut into reads: the lines must
    // not depend on it.
    const qsizetype step = bytes.isEmpty() ? 1 : 1 + uchar(bytes.front()) % 17;
    // Feeding returns the lines completed so far, and finish hands over a last line that had no
    // break. Without the finish call, a difference in the tail would go unseen.
    LineSplitter whole;
    QList<QByteArray> lines = whole.feed(bytes);
    if (const auto rest = whole.finish()) lines.append(*rest);

    LineSplitter chunked;
    QList<QByteArray> cut;
    // The last chunk may be shorter, since mid stops at the end of the array: 20 bytes with a step
    // of 15 are read as 15 and 5.
    for (qsizetype at = 0; at < bytes.size(); at += step) cut.append(chunked.feed(bytes.mid(at, step)));
    if (const auto rest = chunked.finish()) cut.append(*rest);
    expect(lines == cut, "lines do not depend on how the stream was read");

    for (const QByteArray &line : std::as_const(lines)) {
        expect(!line.contains('\n') && !line.contains('\r'), "a line holds no line break");
        const DecodedLine decoded = decodeLine(line);
        // A line can decode to something other than an answer; get_if then gives null and the line
        // is skipped.
        const auto *answer = std::get_if<ActionResult>(&decoded);
        if (!answer) continue;
        answer->toString();
        // CoreEvent::fromJson and toResult run outside tolerant, so here even a json::JsonError
        // would end the run. Data that is not an object reaches the event as an empty object,
        // through toObject.
        if (answer->isEvent()) {
            readEventPayload(CoreEvent::fromJson(answer->data.toObject()));
        } else {
            readAnswerData(*answer);
            answer->toResult();
        }
    }
}

// ---- The settings document ------------------------------------------------

QString scratchStorePath()
{
    // Worked out once, so every input in a process uses the same file. The process id in the
    // directory name keeps fuzzing jobs that run side by side from overwriting each other's store.
    static const QString path = [] {
        QString base = QStringLiteral("/dev/shm");
        // Where the memory-backed directory is absent or cannot be written, the ordinary temporary
        // directory is used.
        if (!QFileInfo(base).isWritable()) base = QDir::tempPath();
        const QString dir = base + QStringLiteral("/dovrin-fuzz-") + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(dir);
        return dir + QStringLiteral("/shared_preferences.json");
    }();
    return path;
}

// The first byte chooses what the rest is: the whole store file, the
// "config" document inside a store, or a legacy "clash_config" document
// beside a good one.
void settingsDocument(QByteArrayView input)
{
    // The mode is the first byte modulo 3, so an input that starts with the character 0, 1 or 2
    // (codes 48, 49, 50) picks mode 0, 1 or 2. Empty input means mode 0 with an empty file.
    const QByteArray bytes = bytesOf(input);
    const int mode = bytes.isEmpty() ? 0 : uchar(bytes.front()) % 3;
    const QByteArray rest = bytes.mid(1);
    QByteArray file;
    switch (mode) {
    case 0: file = rest; break;
    // The document is stored as a string inside the store's JSON, not as a nested object. Decoding
    // replaces malformed UTF-8, so the outer file is valid JSON whatever the remaining bytes are.
    case 1: file = QJsonDocument(QJsonObject{{QStringLiteral("config"), QString::fromUtf8(rest)}}).toJson(); break;
    default:
        file = QJsonDocument(QJsonObject{{QStringLiteral("config"), QStringLiteral("{}")},
                                         {QStringLiteral("clash_config"), QString::fromUtf8(rest)}})
                   .toJson();
        break;
    }
    const QString path = scratchStorePath();
    {
        // The block ends the file object's life, which flushes and closes it, before Preferences
        // is given the path. Without it the store could be read while still empty.
        QFile out(path);
        expect(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch store can be written");
        out.write(file);
    }
    Preferences store(path);
    const startup::LoadedSettings loaded = startup::loadSettings(store);
    startup::takeSettingsKeptAside();
    // A non-empty keptAside is the path of a copy. It must equal the whole file as written above,
    // in every mode, and it is deleted afterwards so that copies don't pile up over many runs.
    if (!loaded.keptAside.isEmpty()) {
        QFile kept(loaded.keptAside);
        expect(kept.open(QIODevice::ReadOnly) && kept.readAll() == file, "an unreadable document is kept as it was");
        kept.close();
        QFile::remove(loaded.keptAside);
    }

    // What the application saves it must read back as the same settings.
    const QByteArray saved = loaded.config.toJsonText();
    const auto doc = parsedJson(saved);
    expect(doc && doc->isObject(), "the saved settings are a JSON object");
    Config again;
    // This does not use tolerant: the application's own output being refused is a broken rule, not
    // a bad input.
    try {
        again = Config::compatibleFromJson(doc->object());
    } catch (const json::JsonError &) {
        broken("the saved settings read back");
    }
    // QJsonObject sorts its keys, so the order in which things were saved is lost in the parsed
    // document. It is taken from the saved text again before the two settings are compared.
    if (const auto written = yaml::Node::fromJsonText(saved)) again = again.withOrderFrom(*written);
    expect(again == loaded.config, "the saved settings read back unchanged");
    QFile::remove(path);
}

// ---- A reply's size, counted while it streams in ----------------------------

// The panel client's cap counts the characters the reply's text will have,
// chunk by chunk: whatever the bytes and wherever the network cuts them,
// the count (with a sequence the reply ends in the middle of) is the
// length of the whole text.
void replyMeasure(QByteArrayView input)
{
    const QByteArray bytes = bytesOf(input);
    const qint64 whole = QString::fromUtf8(bytes).size();
    // Cuts at every step of a few widths, so a sequence is split at each of
    // its bytes somewhere.
    for (const qsizetype width : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), bytes.size() + 1}) {
        // A measure carries an unfinished sequence from one call to the next, so each width starts
        // with a new one.
        Utf16Measure measure;
        qint64 counted = 0;
        // sliced must stay within the view, hence the qMin for the last chunk. A four-byte
        // character at the start is cut as 3 and 1 at width 3, and stays whole at width 7.
        for (qsizetype at = 0; at < bytes.size(); at += width)
            counted += measure.measure(QByteArrayView(bytes).sliced(at, qMin(width, bytes.size() - at)));
        // The count is in UTF-16 units: a four-byte character is 2. For "abc" followed by the lone
        // byte 0xC3 the text has 4 units, the last a replacement character, so the count and what
        // is pending must add up to 4.
        expect(counted + measure.pending() == whole, "the counted characters are the reply text's length");
    }
}

// ---- Profiles and the subscription download's headers ----------------------

void profileHeaders(QByteArrayView input)
{
    const QByteArray bytes = bytesOf(input);
    const QString text = QString::fromUtf8(bytes);
    const SubscriptionInfo info = SubscriptionInfo::formHString(text);
    expect(SubscriptionInfo::formHString(std::nullopt) == SubscriptionInfo(), "no header, no figures");
    Q_UNUSED(info);
    const std::optional<QString> fileName = utils::getFileNameForDisposition(text);
    Profile profile;
    // A known id makes the fallback visible: a header that names a.yaml must give that label, and
    // one that names no file must give "data".
    profile.id = QStringLiteral("data");
    const QString label = profileLabelFor(profile, text);
    expect(fileName ? label == *fileName : label == profile.id, "the label is the file name, else the id");

    // The same bytes as a stored profile record.
    if (const auto doc = parsedJson(bytes); doc && doc->isObject()) {
        tolerant([&] {
            const Profile read = Profile::fromJson(doc->object());
            const auto back = parsedJson(yaml::fromRecord(read).toJsonText());
            expect(back && back->isObject(), "a profile writes as a JSON object");
            // The inner try keeps the two refusals apart. The first read may refuse the input, but
            // a refusal of what the program wrote itself would otherwise be swallowed by the
            // surrounding tolerant.
            try {
                expect(Profile::fromJson(back->object()) == read, "a written profile reads back unchanged");
            } catch (const json::JsonError &) {
                broken("a written profile reads back");
            }
        });
    }
}

// ---- The configuration file's scrambling -----------------------------------

void configScrambler(QByteArrayView input)
{
    const QString text = QString::fromUtf8(bytesOf(input));
    const std::optional<QString> plain = decryptConfig(text);
    // The plain texts are compared, not the scrambled ones, so the input need not be the exact
    // form encryptConfig would write.
    if (plain) expect(decryptConfig(encryptConfig(*plain)) == plain, "what unscrambles scrambles back");
    // Comparing the optional with the text also fails when nothing comes back at all.
    expect(decryptConfig(encryptConfig(text)) == text, "scrambled text unscrambles to itself");
}

// ---- The remote configuration -----------------------------------------------

void readRemoteDocument(const std::optional<QJsonObject> &document)
{
    // One document is offered to both types in separate calls, so a refusal by the first does not
    // keep the second from being tried.
    if (!document) return;
    tolerant([&] { RemoteConfig::fromJson(*document); });
    tolerant([&] { MoreLinkConfig::fromJson(*document); });
}

void remoteConfig(QByteArrayView input)
{
    const QByteArray bytes = bytesOf(input);
    const QString text = QString::fromUtf8(bytes);
    // The first decoded text is the reference. The input may be spelled differently from what
    // toBase64 writes, so only the decoded results are compared.
    if (const auto decoded = txtdoc::tryBase64Decode(text))
        expect(txtdoc::tryBase64Decode(QString::fromLatin1(decoded->toUtf8().toBase64())) == decoded,
               "Base64 of a decoded document decodes to it");
    // Fetched from an address: the body as text.
    readRemoteDocument(txtdoc::decodeDocument(text));

    // A DNS-over-HTTPS answer: its TXT strings joined, then decoded.
    HttpResponse reply;
    reply.status = 200;
    reply.body = bytes;
    const std::optional<QJsonObject> body = txtdoc::replyObject(reply);
    if (!body) return;
    // The same body is tried with both key spellings, and a spelling that yields no answer is
    // passed over.
    for (const bool lowerCaseKeys : {false, true}) {
        const std::optional<QString> joined = txtdoc::joinTxtAnswers(*body, lowerCaseKeys);
        if (!joined) continue;
        expect(!joined->isEmpty() && !joined->contains(QLatin1Char('"')) && !joined->contains(QLatin1Char(' ')),
               "joined TXT strings hold no quote or space");
        readRemoteDocument(txtdoc::decodeDocument(*joined));
    }
}

// ---- The panel's records ----------------------------------------------------

template <class T>
void readRecord(const QJsonValue &body)
{
    // The body is read both as the record and as a wrapper around it. When "data" is missing the
    // value is undefined, and the reader must take or refuse that too.
    tolerant([&] { json::read<T>(body); });
    if (body.isObject()) tolerant([&] { json::read<T>(body.toObject().value(QLatin1String("data"))); });
}

// As readRecord, for a body or a "data" member that is a list of records.
template <class T>
void readList(const QJsonValue &body)
{
    tolerant([&] { json::read<QList<T>>(body); });
    if (body.isObject()) tolerant([&] { json::read<QList<T>>(body.toObject().value(QLatin1String("data"))); });
}

// What the pages work out from the records: nothing past the integer
// range (the sanitizers abort on it) and the rules' own bounds.
void subscriptionFigures(const SubscribeInfo &s)
{
    const std::optional<SubscribeInfo> held = s;
    s.usedTraffic();
    s.remainingTraffic();
    s.usagePercentage();
    const double ratio = subcard::usageRatio(held);
    // Written as two comparisons that must both be true, this also fails for a ratio that is not a
    // number.
    expect(ratio >= 0 && ratio <= 1, "the usage bar lies within 0 and 1");
    // The clock is tried at zero, at an ordinary value and at both ends of the bounded range, so
    // sums and differences with the expiry meet their extremes.
    for (const qint64 now : {qint64(0), qint64(1'700'000'000'000), bounded::kMax, bounded::kMin}) {
        subcard::actionButton(held, now);
        subcard::isResetWanted(held, now);
        // The expiry is dereferenced only after its kind came out as a date, so that kind must
        // never be given to a subscription without an expiry.
        if (subcard::expiryKind(s.expiredAt, now) == subcard::ExpiryKind::date)
            expect(!subcard::expiryDate(*s.expiredAt).isEmpty(), "an expiry shown as a date has one");
    }
    subcard::trafficText(s.usedTraffic(), s.transferEnable);
}

void orderFigures(const Order &order)
{
    commerce::orderOriginalPrice(order);
    invite::orderTime(order.createdAt);
    if (order.paidAt) invite::orderTime(*order.paidAt);
}

// Works like readRecord but hands the value on. A json::JsonError thrown by the function that uses
// it is also taken as a refusal.
template <class T, class F>
void eachRead(const QJsonValue &body, F &&use)
{
    tolerant([&] { use(json::read<T>(body)); });
    if (body.isObject()) tolerant([&] { use(json::read<T>(body.toObject().value(QLatin1String("data")))); });
}

// A number read as a text keeps every digit: its text reads back to it.
void numbersAsText(const QJsonValue &v, int depth = 0)
{
    // Bounds the recursion so that deeply nested input cannot use up the stack. The body itself is
    // depth 0, and values down to depth 64 are checked.
    if (depth > 64) return;
    // The comparison is exact, so writing 0.30000000000000004 as 0.3 would fail.
    if (v.isDouble() && std::isfinite(v.toDouble()))
        expect(paneljson::numberText(v).toDouble() == v.toDouble(), "a number's text reads back to the number");
    if (v.isArray())
        for (const QJsonValue &item : v.toArray()) numbersAsText(item, depth + 1);
    if (v.isObject())
        for (const QJsonValue &item : v.toObject()) numbersAsText(item, depth + 1);
}

// One body is offered to every record type, whatever it looks like, since a reader must cope with
// a reply of the wrong shape. The figures derived from the records are worked out in the second
// half.
void panelRecords(QByteArrayView input)
{
    const QByteArray bytes = bytesOf(input);
    HttpResponse reply;
    reply.status = 200;
    reply.headers = {{"content-type", "application/json"}};
    reply.body = bytes;
    const QJsonValue body = reply.data();
    numbersAsText(body);
    readRecord<Plan>(body);
    readRecord<PlanResponse>(body);
    readList<Plan>(body);
    readRecord<Order>(body);
    readRecord<OrderResponse>(body);
    readList<Order>(body);
    readRecord<SubscribeInfo>(body);
    readRecord<UserInfo>(body);
    readRecord<UserInfoResponse>(body);
    readList<TrafficLog>(body);
    readRecord<InviteCodeResponse>(body);
    readRecord<CommissionRecordsResponse>(body);
    readRecord<Ticket>(body);
    readList<Ticket>(body);
    readRecord<KnowledgeDetailResponse>(body);
    readRecord<RemoteConfig>(body);
    readRecord<MoreLinkConfig>(body);
    eachRead<SubscribeInfo>(body, subscriptionFigures);
    eachRead<Order>(body, orderFigures);
    eachRead<QList<Order>>(body, [](const QList<Order> &orders) {
        for (const Order &o : orders) orderFigures(o);
    });
    eachRead<QList<TrafficLog>>(body, [](const QList<TrafficLog> &logs) {
        for (const TrafficLog &l : logs) l.total();
    });
    eachRead<InviteCodeResponse>(body, [](const InviteCodeResponse &r) {
        for (const InviteCode &c : r.codes) invite::inviteTime(c.createdAt);
    });
    if (body.isObject()) {
        tolerant([&] { subscriptionFigures(SubscribeResponse::fromJson(body.toObject()).data); });
        // Only "data" is carried over, and the order of its keys comes from the raw bytes, because
        // the parsed object has them sorted. An undefined "data" leaves the wrapper empty.
        const QJsonObject wrapped{{QStringLiteral("data"), body.toObject().value(QLatin1String("data"))}};
        tolerant([&] { KnowledgeListResponse::fromJson(wrapped, jsonKeyOrder(bytes, {QStringLiteral("data")})); });
    }
}

// ---- Buying: plan detail, coupon, order detail, payment method -------------

void readCommerceRecord(const QJsonObject &o)
{
    // These four reads are outside tolerant, so an odd object must come back as a value or as
    // nothing, not as an exception. Only the subscription below may be refused, and the price
    // options are then worked out without one.
    const PlanDetail plan = PlanDetail::fromJson(o);
    const std::optional<Coupon> coupon = Coupon::fromJson(o);
    const std::optional<OrderDetail> detail = OrderDetail::fromJson(o);
    const PaymentMethod method = PaymentMethod::fromJson(o);
    commerce::handlingFeeParts(method);

    // The subscription the reset option is weighed against: the same object.
    std::optional<SubscribeInfo> subscription;
    tolerant([&] { subscription = SubscribeInfo::fromJson(o); });
    QList<qint64> prices;
    for (const qint64 now : {qint64(0), qint64(1'700'000'000), bounded::kMax, bounded::kMin}) {
        for (const commerce::PriceOption &option : commerce::priceOptions(plan, subscription, now)) prices << option.price;
    }
    if (detail) prices << detail->totalAmount;
    // The prices come from the input and may be zero, negative or huge; the discount must still
    // stop at 0 for each of them.
    for (const qint64 price : std::as_const(prices)) {
        if (coupon) {
            expect(coupon->discountedPrice(price) >= 0, "a price after a coupon is never below 0");
            coupon->discountDescription();
        }
        expect(commerce::finalPayAmount(price, std::nullopt) == price, "no method adds nothing");
        commerce::finalPayAmount(price, method);
    }
}

// An object is read as the record itself and as a reply whose "data" holds
// it, as the panel client reads it; a list as the payment methods are.
void commerceRecords(QByteArrayView input)
{
    const auto doc = parsedJson(bytesOf(input));
    if (!doc) return;
    // For an object document this is an empty array, which the next block replaces. {"data":{}}
    // yields the outer and the inner object, while {"data":[a,b]} yields only a and b.
    QJsonArray items = doc->array();
    if (doc->isObject()) {
        items = QJsonArray{doc->object()};
        const QJsonValue data = doc->object().value(QLatin1String("data"));
        if (data.isObject()) items.append(data);
        if (data.isArray()) items = data.toArray();
    }
    for (const QJsonValue &item : std::as_const(items))
        if (item.isObject()) readCommerceRecord(item.toObject());
}

// ---- Notices ----------------------------------------------------------------

// The date a notice's card shows: a year, a two-digit month and day, or none.
void notices(QByteArrayView input)
{
    const auto doc = parsedJson(bytesOf(input));
    if (!doc) return;
    // Anything other than a list under "data" becomes an empty array, so nothing is checked for
    // it.
    const QJsonArray list = doc->isArray() ? doc->array() : doc->object().value(QLatin1String("data")).toArray();
    // The year may be negative or have any number of digits, while month and day need exactly two:
    // 2024-03-07 passes and 2024-3-7 does not.
    static const QRegularExpression date(QStringLiteral("^-?\\d+-\\d\\d-\\d\\d$"));
    for (const QJsonValue &notice : list) {
        const std::optional<qint64> at = unixtime::secondsOf(notice.toObject().value(QLatin1String("created_at")));
        if (at) expect(date.match(unixtime::yearMonthDay(*at)).hasMatch(), "a notice's date reads year-MM-dd");
    }
}

// ---- Panel content: Markdown, HTML or text ----------------------------------

void markdown(QByteArrayView input)
{
    // Cut further than the common limit, to 16 KiB. The cut is made in bytes, so it can split a
    // character, which then decodes to a replacement character.
    const QString text = QString::fromUtf8(bytesOf(input).left(16 * 1024));
    richtext::isMarkdownContent(text);
    const QString html = richtext::contentToHtml(text);
    richtext::markdownToHtml(text);
    const richtext::PreparedHtml prepared = richtext::prepareImages(html);
    // The last length is taken from the HTML before its images were prepared, so it can differ
    // from the length being cut; the end must stay inside the prepared text all the same.
    for (qsizetype n : {qsizetype(0), qsizetype(1), text.size() / 2, html.size()}) {
        const qsizetype end = richtext::firstBlocksEnd(prepared.html, n);
        expect(end >= 0 && end <= prepared.html.size(), "a cut lies inside the HTML");
    }
    richtext::decodeEntities(text);
}

// The record of the desktop proxy this application set, as a launch reads
// it: only names and addresses it writes come out, and what it writes of
// that reads back the same.
void proxyRecord(QByteArrayView input)
{
    const QList<plugins::SetProxy> set = plugins::parseProxyRecord(bytesOf(input));
    // This holds for empty and unreadable input as well: parsing gives at least one entry.
    expect(!set.isEmpty(), "a record says that something was set");
    QList<std::optional<plugins::DesktopKind>> desktops;
    for (const plugins::SetProxy &s : set) {
        expect(s.address.isEmpty() || plugins::isProxyAddress(s.address), "only a host:port is taken as an address");
        // An entry without a desktop counts as a value of its own, so there can be one such entry
        // at most.
        expect(!desktops.contains(s.desktop), "one entry a desktop");
        desktops << s.desktop;
    }
    // The parsed entries are compared, not the bytes, as the input may be written in a form
    // proxyRecordText would not produce.
    expect(plugins::parseProxyRecord(plugins::proxyRecordText(set)) == set, "a record written reads back the same");
}

// The names are also the directory names under which the replay test looks for kept inputs. After
// a rename it finds none for that reader, and it only fails if no reader has any.
constexpr Entry kEntries[] = {
    {"core_line", coreLine},
    {"reply_measure", replyMeasure},
    {"settings", settingsDocument},
    {"profile_headers", profileHeaders},
    {"config_scrambler", configScrambler},
    {"remote_config", remoteConfig},
    {"panel_records", panelRecords},
    {"commerce", commerceRecords},
    {"notices", notices},
    {"markdown", markdown},
    {"proxy_record", proxyRecord},
};

} // namespace

// The span points into a table that lives as long as the process, so callers may keep it.
std::span<const Entry> all()
{
    return kEntries;
}

// Matches the whole name, with case, and gives null for an unknown one. The pointer stays valid,
// as it leads into the static table.
const Entry *find(QByteArrayView name)
{
    for (const Entry &e : kEntries)
        if (name == QByteArrayView(e.name)) return &e;
    return nullptr;
}

} // namespace fuzzreaders
