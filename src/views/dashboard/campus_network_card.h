#pragma once
// The Feature sheet's campus-network card: one switch, on exactly while the
// DNS section uses the hosts table and overrides the profile's. Switching
// on asks first; both directions run guarded under the loading overlay and
// end with a short dialog that closes itself.

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "campus_mode.h"

class ListSwitch;

namespace campuscard {
inline constexpr int kDoneDialogMs = 2000;
} // namespace campuscard

class CampusNetworkCard : public QWidget {
    Q_OBJECT
public:
    // What the card needs beyond the procedures; tests replace them.
    struct Hooks {
        // Confirm gives true; Cancel false; dismissed none.
        std::function<QCoro::Task<std::optional<bool>>(QWidget *card)> confirm;
        // Runs the action guarded (logged and shown on failure, with the
        // loading overlay); true when it succeeded.
        std::function<QCoro::Task<bool>(std::function<QCoro::Task<Result<Unit>>()> action)> safeRun;
        std::function<void(QWidget *card, QString text)> showDone;
        std::optional<campusmode::Hooks> mode;
    };
    static void setHooks(std::optional<Hooks> hooks);

    explicit CampusNetworkCard(QWidget *parent = nullptr);
    ListSwitch *switchWidget() const { return m_switch; }

private:
    QCoro::Task<> switchTo(bool on);
    ListSwitch *m_switch;
};

// The question before switching on: the note on what changes, Cancel and
// Confirm (true), or none when dismissed.
QCoro::Task<std::optional<bool>> confirmCampusMode(QWidget *card);
// The self-closing dialog with a check mark and the text.
void showCampusDoneDialog(QWidget *context, const QString &text);
