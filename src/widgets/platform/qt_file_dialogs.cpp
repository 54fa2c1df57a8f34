#include "widgets/platform/qt_file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <qcoro/qcorosignal.h>

namespace platform {

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QString startDir)
{
    auto *dialog = new QFileDialog(nullptr, QString(), startDir);
    dialog->setObjectName(QStringLiteral("pickerOpenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString startDir, QString suggestedName)
{
    // A folder that does not exist (no Downloads yet) would leave the dialog
    // in the working folder with a relative name: start at home instead.
    const QString dir = QFileInfo(startDir).isDir() ? QFileInfo(startDir).absoluteFilePath() : QDir::homePath();
    auto *dialog = new QFileDialog(nullptr, QString(), dir);
    dialog->setObjectName(QStringLiteral("pickerSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(QDir(dir).filePath(suggestedName));
    co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::run(QFileDialog *dialog)
{
    // Parentless and non-modal: nothing else can delete it while we wait,
    // and the window stays usable.
    dialog->setModal(false);
    dialog->show();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
    co_return files.first();
}

} // namespace platform
