#pragma once
// The theme colour block of the theme page: the scheme variant, the
// swatches of the colours offered (the default tile first), a long press to
// mark one for deletion, an add tile that opens the palette, and Reset.

#include "widgets/buttons.h"
#include "widgets/input_dialogs.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class ColorHolder;
class ColorSchemeBox;
class CommonPopScope;
class QVBoxLayout;

// The tiles laid out for the width: max(3, ceil(W / 96)) columns of square
// tiles with 16 between them in both directions.
class SwatchGrid : public QWidget {
    Q_OBJECT
public:
    explicit SwatchGrid(QWidget *parent = nullptr);
    void setTiles(const QList<QWidget *> &tiles);
    QList<QWidget *> tiles() const { return m_tiles; }
    int columns() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QList<QWidget *> m_tiles;
};

class PrimaryColorItem : public QWidget {
    Q_OBJECT
public:
    explicit PrimaryColorItem(QWidget *parent = nullptr);

    std::optional<qint64> marked() const { return m_marked; }
    void mark(std::optional<qint64> color);
    // The tiles in order: the default tile, then one per offered colour.
    QList<ColorSchemeBox *> swatches() const { return m_swatches; }
    // Tap and long press on the tile at `index` (0 is the default tile).
    void tapSwatch(int index);
    void longPressSwatch(int index);
    SwatchGrid *grid() const { return m_grid; }
    MaterialButton *variantButton() const { return m_variant; }
    MaterialButton *cancelButton() const { return m_cancel; }
    IconButton *resetButton() const { return m_reset; }
    IconButton *addButton() const { return m_add; }
    IconButton *deleteButton() const { return m_delete; }

    void handleAdd();
    void handleDel();
    void handleReset();
    void handleChangeSchemeVariant();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QVBoxLayout *m_layout;
    QWidget *m_header = nullptr;
    SwatchGrid *m_grid;
    CommonPopScope *m_popScope;
    std::optional<qint64> m_marked;
    QList<ColorSchemeBox *> m_swatches;
    QList<std::optional<qint64>> m_values;
    QPointer<MaterialButton> m_variant;
    QPointer<MaterialButton> m_cancel;
    QPointer<IconButton> m_reset;
    QPointer<IconButton> m_add;
    QPointer<IconButton> m_delete;
};

// The colour wheel and a preview of the scheme it gives; Confirm closes
// with the colour as an opaque ARGB integer (qint64), Cancel with nothing.
class PaletteDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit PaletteDialog(QWidget *parent = nullptr);
    ColorHolder *holder() const { return m_holder; }
    MaterialButton *confirmButton() const { return m_confirm; }
    // The hex text of the preview button.
    QString previewText() const;
    void confirm();

private:
    void showPreview();
    ColorHolder *m_holder;
    QVBoxLayout *m_previewSlot;
    QPointer<MaterialButton> m_previewButton;
    MaterialButton *m_confirm;
};
