#pragma once
// The one way a page shows what it loads from the panel: loading (a
// spinner), failed (the message and a Retry button), empty (the library's
// empty state) or the page's own data view.
//
// A page puts its data view into a PanelPageState and loads through it:
//
//   m_state = new PanelPageState(dataView, appLocalizations().nullTip(label), EmptyIllustration::Kind::data);
//   m_state->load<PlanResponse>(
//       [] { return apiService().fetchPlans(); },
//       [this](const PlanResponse &r) { m_list->setPlans(r.plans); return !r.plans.isEmpty(); });
//
// The show function fills the data view and answers whether there is
// anything to show (false gives the empty state). Retry runs the same load
// again. An answer is dropped when the page is gone by the time it arrives
// or when a newer load started in the meantime, so a slow first answer
// never overwrites a fresh second one and a closed page is never touched.

#include <QPointer>
#include <QWidget>

#include "widgets/layout_items.h"
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "manager/shell_box.h"
#include "models/result.h"
#include "widgets/null_status.h"

class QLabel;
class QStackedLayout;
class CommonCircleLoading;
class GlyphLabel;
class ThemedLabel;
class MaterialButton;

class PanelPageState : public QWidget {
    Q_OBJECT
public:
    enum class Phase { loading, failed, empty, data };
    Q_ENUM(Phase)

    template <class T>
    using Fetch = std::function<QCoro::Task<Result<T>>()>;
    template <class T>
    using Show = std::function<bool(const T &)>;

    PanelPageState(QWidget *dataView, const QString &emptyMessage,
                   EmptyIllustration::Kind illustration = EmptyIllustration::Kind::data, QWidget *parent = nullptr);
    // An empty message read again after every language change.
    PanelPageState(QWidget *dataView, std::function<QString()> emptyMessage,
                   EmptyIllustration::Kind illustration = EmptyIllustration::Kind::data, QWidget *parent = nullptr);

    // Starts a load: shows the spinner, awaits fetch, then shows the data,
    // the empty state or the failure. Retry repeats the last load.
    template <class T>
    void load(Fetch<T> fetch, Show<T> show)
    {
        m_retry = [this, fetch, show] { load<T>(fetch, show); };
        detachTask(run<T>(QPointer<PanelPageState>(this), begin(), std::move(fetch), std::move(show)));
    }

    // For pages that drive the states themselves: a ticket per request;
    // an answer is still wanted while its ticket is current.
    quint64 begin();
    bool isCurrent(quint64 ticket) const { return ticket == m_generation; }

    void showLoading();
    void showFailed(const QString &message);
    // A message made of interface texts (and the panel's words, kept as
    // they came): made again after a language change.
    void showFailed(std::function<QString()> message);
    void showEmpty();
    void showData();
    // For a page that keeps its own flags: the spinner while loading, else
    // the failure when there is one, else the data or the empty state.
    void showFor(bool loading, const std::optional<QString> &failure, bool hasData);
    // The same with the failure made by a function (none when it is empty),
    // made again after a language change.
    void showFor(bool loading, std::function<QString()> failure, bool hasData);
    // A line of text under the spinner while loading (none by default).
    void setLoadingText(const QString &text);
    QString loadingText() const;
    // What Retry does when the page drives the states itself.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }
    // An error icon of this size above the failure text; none by default.
    void setFailureIcon(int size);
    // An icon of this size over the empty message, in place of the
    // library's picture.
    void setEmptyIcon(IconGlyph glyph, int size);

    Phase phase() const { return m_phase; }
    QString failureMessage() const;
    QWidget *dataView() const { return m_data; }
    MaterialButton *retryButton() const { return m_retryButton; }
    NullStatus *emptyView() const { return m_empty; }

Q_SIGNALS:
    void phaseChanged(PanelPageState::Phase phase);

protected:
    void changeEvent(QEvent *event) override;

private:
    template <class T>
    static QCoro::Task<> run(QPointer<PanelPageState> self, quint64 ticket, Fetch<T> fetch, Show<T> show)
    {
        const Result<T> result = co_await fetch();
        if (!self || !self->isCurrent(ticket)) co_return;
        if (result.type != ResultType::success || !result.data) {
            self->showFailed(result.message);
            co_return;
        }
        const bool hasData = show(*result.data);
        if (!self || !self->isCurrent(ticket)) co_return;
        if (hasData)
            self->showData();
        else
            self->showEmpty();
    }

    void setPhase(Phase phase);
    void retranslate();

    QStackedLayout *m_stack;
    QWidget *m_loading;
    CommonCircleLoading *m_spinner = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_failed;
    GlyphLabel *m_failedIcon;
    ThemedLabel *m_failedText;
    MaterialButton *m_retryButton;
    NullStatus *m_empty;
    QPointer<QWidget> m_data;
    std::function<void()> m_retry;
    std::function<QString()> m_emptyText;
    std::function<QString()> m_failedTextOf;
    quint64 m_generation = 0;
    Phase m_phase = Phase::loading;
    // Where the keyboard user was in the page when it went back to loading
    // (a payment sent from it): the spinner holds the focus meanwhile.
    FocusPlace m_focusBefore;
};
