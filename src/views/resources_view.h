#pragma once
// The geo resources page: the four geo-data files of the core with size,
// age and download address; the address can be edited (web addresses only)
// and the core asked to download the file anew.

#include "models/common.h"
#include "widgets/input_dialogs.h"

#include <QPointer>
#include <QWidget>
#include <optional>

#include "widgets/cards.h"
#include <QLabel>
class MaterialButton;
class QVBoxLayout;

struct GeoItem {
    QString label;    // shown, and the kind the core is asked to update
    QString key;      // in the download addresses
    QString fileName; // in the core's home directory
};

// GEOIP, GEOSITE, MMDB, ASN.
const QList<GeoItem> &geoItems();

// Size and modification time of a file in the core's home directory; none
// when it is missing or unreadable.
std::optional<FileInfo> geoFileInfo(const QString &fileName);
// "12.5MB  ·  3 days ago".
QString fileInfoDesc(const FileInfo &info);

class GeoDataListItem : public QWidget {
    Q_OBJECT
public:
    explicit GeoDataListItem(GeoItem item, QWidget *parent = nullptr);
    const GeoItem &geoItem() const { return m_item; }
    bool isUpdating() const { return m_updating; }
    QLabel *infoLabel() const { return m_info; }
    QLabel *addressLabel() const { return m_address; }
    CommonChip *editChip() const { return m_edit; }
    // None while the update runs (a progress indicator stands in its place).
    CommonChip *syncChip() const { return m_sync; }
    QString address() const;

    // Opens the address dialog for the shown address, or with the text the
    // user typed before when it was refused.
    void updateUrl(const std::optional<QString> &typed = std::nullopt);
    // Stores an address the dialog gave back: unchanged does nothing; one
    // that is not a web address is refused with a message.
    void applyUrl(const std::optional<QString> &url);
    // Asks the core to download the file; a failure is shown.
    void handleUpdateGeoDataItem();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    GeoItem m_item;
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    QPointer<QLabel> m_info;
    QPointer<QLabel> m_address;
    QPointer<CommonChip> m_edit;
    QPointer<CommonChip> m_sync;
    bool m_updating = false;
};

// The page: title "Resources" and one row per file.
QWidget *buildResourcesView();

// Edits one address. Closes with the field's text (not when it is empty),
// with the default address on Reset, or with nothing when dismissed.
class UpdateGeoUrlFormDialog : public DialogFrame {
    Q_OBJECT
public:
    UpdateGeoUrlFormDialog(const QString &title, const QString &url, const std::optional<QString> &defaultUrl,
                           QWidget *parent = nullptr);
    TextField *field() const { return m_field; }
    // Puts a text in the field in place of the current address.
    void setText(const QString &text);
    MaterialButton *resetButton() const { return m_reset; }
    MaterialButton *submitButton() const { return m_submit; }
    void handleUpdate();
    void handleReset();

private:
    TextField *m_field;
    std::optional<QString> m_default;
    MaterialButton *m_reset = nullptr;
    MaterialButton *m_submit;
};
