/*
 * Declares the records for invitations, tickets and the knowledge base as field lists of type,
 * member, JSON key and default. Those with a custom reader have their fromJson in the source file,
 * where some keys are read more leniently, while the ticket records use the plain record macro.
 * The response records wrap the content of an answer. The knowledge list stands apart: it keeps
 * its categories as a list of pairs, because their order matters and a JSON object would sort
 * them.
 */
#pragma once
// Invitations and commissions, support tickets and the knowledge base.
// Amounts in cents, times in Unix seconds.

#include <QJsonDocument>
#include <QPair>

#include "models/panel/panel_json.h"

struct InviteCode {
// status is the one key read leniently; the others go through the strict reader. A new field is
// therefore strict unless the reader takes it out as well.
#define INVITE_CODE_FIELDS(F)                 \
    F(qint64, id, "id", 0)                    \
    F(qint64, userId, "user_id", 0)           \
    F(QString, code, "code", {})              \
    F(qint64, status, "status", 0)            \
    F(qint64, pv, "pv", 0)                    \
    F(qint64, createdAt, "created_at", 0)     \
    F(qint64, updatedAt, "updated_at", 0)
    DOVRIN_RECORD_CUSTOM_READER(InviteCode, INVITE_CODE_FIELDS)
#undef INVITE_CODE_FIELDS
};

struct InviteCodeResponse {
// Both lists are read as required, so the empty defaults serve records built in code and not an
// answer without these keys.
#define INVITE_CODE_RESPONSE_FIELDS(F)         \
    F(QList<InviteCode>, codes, "codes", {})   \
    F(QList<qint64>, stat, "stat", {})
    DOVRIN_RECORD_CUSTOM_READER(InviteCodeResponse, INVITE_CODE_RESPONSE_FIELDS)
#undef INVITE_CODE_RESPONSE_FIELDS
};

struct CommissionRecord {
// The hand-written reader names these keys one by one, so a field added here stays at its default
// until the reader assigns it too.
#define COMMISSION_RECORD_FIELDS(F)               \
    F(qint64, id, "id", 0)                        \
    F(QString, tradeNo, "trade_no", {})           \
    F(qint64, orderAmount, "order_amount", 0)     \
    F(qint64, getAmount, "get_amount", 0)         \
    F(qint64, createdAt, "created_at", 0)
    DOVRIN_RECORD_CUSTOM_READER(CommissionRecord, COMMISSION_RECORD_FIELDS)
#undef COMMISSION_RECORD_FIELDS
};

struct CommissionRecordsResponse {
// data is required, while total is read leniently and taken as the answer states it, not counted
// from the list.
#define COMMISSION_RECORDS_RESPONSE_FIELDS(F)      \
    F(QList<CommissionRecord>, data, "data", {})   \
    F(qint64, total, "total", 0)
    DOVRIN_RECORD_CUSTOM_READER(CommissionRecordsResponse, COMMISSION_RECORDS_RESPONSE_FIELDS)
#undef COMMISSION_RECORDS_RESPONSE_FIELDS
};

// One message of a ticket's conversation, tied to it by ticketId.
struct TicketMessage {
#define TICKET_MESSAGE_FIELDS(F)              \
    F(qint64, id, "id", 0)                    \
    F(qint64, userId, "user_id", 0)           \
    F(qint64, ticketId, "ticket_id", 0)       \
    F(QString, message, "message", {})        \
    F(qint64, createdAt, "created_at", 0)     \
    F(qint64, updatedAt, "updated_at", 0)     \
    F(bool, isMe, "is_me", false)
    DOVRIN_RECORD(TicketMessage, TICKET_MESSAGE_FIELDS)
#undef TICKET_MESSAGE_FIELDS
};

using TicketMessages = std::optional<QList<TicketMessage>>;

struct Ticket {
// The member messages is stored under the singular key "message". Being optional, it keeps a
// ticket that came without messages apart from one with an empty list.
#define TICKET_FIELDS(F)                                      \
    F(qint64, id, "id", 0)                                    \
    F(qint64, userId, "user_id", 0)                           \
    F(QString, subject, "subject", {})                        \
    F(qint64, level, "level", 0)                              \
    F(qint64, status, "status", 0)                            \
    F(qint64, replyStatus, "reply_status", 0)                 \
    F(qint64, createdAt, "created_at", 0)                     \
    F(qint64, updatedAt, "updated_at", 0)                     \
    F(TicketMessages, messages, "message", std::nullopt)
    DOVRIN_RECORD(Ticket, TICKET_FIELDS)
#undef TICKET_FIELDS
};

struct KnowledgeItem {
// id has to be a usable integer. The two texts go through the safe string reader, and updatedAt
// stays optional, so a missing time is not confused with 0.
#define KNOWLEDGE_ITEM_FIELDS(F)                                        \
    F(qint64, id, "id", 0)                                              \
    F(QString, category, "category", {})                                \
    F(QString, title, "title", {})                                      \
    F(std::optional<qint64>, updatedAt, "updated_at", std::nullopt)
    DOVRIN_RECORD_CUSTOM_READER(KnowledgeItem, KNOWLEDGE_ITEM_FIELDS)
#undef KNOWLEDGE_ITEM_FIELDS
};

// Categories in the order the panel sent them.
using KnowledgeCategories = QList<QPair<QString, QList<KnowledgeItem>>>;

// Written without a field list, since its reader needs the key order as a second argument. The
// comparison takes order into account: the same categories in another order make an unequal
// record.
struct KnowledgeListResponse {
    KnowledgeCategories data;
    bool operator==(const KnowledgeListResponse &) const = default;
    // An object whose "data" holds the panel's categories. QJsonObject sorts
    // its keys, so the order comes separately: the keys of "data" as the
    // answer listed them (see jsonKeyOrder); keys missing from it follow
    // in sorted order.
    static KnowledgeListResponse fromJson(const QJsonObject &o, const QStringList &keyOrder = {});
    // Puts the categories back under "data" as an object, which sorts them by name. The order held
    // in data is therefore lost unless it is kept separately.
    QJsonObject toJson() const;
};

// A single article with its body, which the list items do not carry.
struct KnowledgeDetail {
// sort, show and the two times are optional, so a value the panel left out stays different from a
// 0 it sent. The reader assigns the keys by hand and has to be extended along with this list.
#define KNOWLEDGE_DETAIL_FIELDS(F)                                      \
    F(qint64, id, "id", 0)                                              \
    F(QString, language, "language", {})                                \
    F(QString, category, "category", {})                                \
    F(QString, title, "title", {})                                      \
    F(QString, body, "body", {})                                        \
    F(std::optional<qint64>, sort, "sort", std::nullopt)                \
    F(std::optional<qint64>, show, "show", std::nullopt)                \
    F(std::optional<qint64>, createdAt, "created_at", std::nullopt)     \
    F(std::optional<qint64>, updatedAt, "updated_at", std::nullopt)
    DOVRIN_RECORD_CUSTOM_READER(KnowledgeDetail, KNOWLEDGE_DETAIL_FIELDS)
#undef KNOWLEDGE_DETAIL_FIELDS
};

struct KnowledgeDetailResponse {
// data is read as required, so an answer without an article is not turned into an empty one,
// unlike the list response, which accepts a missing "data".
#define KNOWLEDGE_DETAIL_RESPONSE_FIELDS(F) F(KnowledgeDetail, data, "data", {})
    DOVRIN_RECORD_CUSTOM_READER(KnowledgeDetailResponse, KNOWLEDGE_DETAIL_RESPONSE_FIELDS)
#undef KNOWLEDGE_DETAIL_RESPONSE_FIELDS
};

// The keys of the object found at `path` (keys from the top) in a JSON text,
// in the order they are written; empty when there is no such object.
QStringList jsonKeyOrder(const QByteArray &json, const QStringList &path);
