#pragma once
// The platform's open and save dialogs, shown without blocking: the result
// comes back to the awaiting coroutine when the dialog finishes.

#include <QPointer>
#include <QWidget>

#include "common/picker.h"

class QFileDialog;

namespace platform {

class QtFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QString startDir) override;
    QCoro::Task<std::optional<QString>> saveFile(QString startDir, QString suggestedName) override;

private:
    static QCoro::Task<std::optional<QString>> run(QFileDialog *dialog);
};

} // namespace platform
