/*
 * Presents the picker's choices as list rows while the ticks themselves stay in the sheet. The
 * model keeps the labels and choices given to setRows(), but asks the sheet for the selection on
 * each data() call and passes toggles back to it, so there is no second copy to keep in step.
 * setData() emits nothing itself; refreshAll() is what tells views to read the ticks again.
 */
#pragma once

#include "screens/subscription_editor_sheet.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAbstractListModel>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The picker's rows: "all sources", the old-style source when editing one,
// then the chats. Ticks change the rows in place; the sheet shows the list
// from its start again when the rows, the ticks or the loading change.
class SourcePickerModel : public QAbstractListModel {
public:
    // The row's picker value ("" for all sources) and its second line.
    static constexpr int kValueRole = Qt::UserRole;
    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    static constexpr int kRowHeight = 44;
    static constexpr int kFirstRowHeight = 58;

    // The sheet is also the QObject parent, so it deletes the model and the model never deletes
    // the sheet.
    explicit SourcePickerModel(SubscriptionEditorSheet *sheet) : QAbstractListModel(sheet), m_sheet(sheet) {}

    // A full reset is needed because the optional row shifts the chats below it, so old indexes
    // could point at another source.
    void setRows(std::optional<QString> legacyLabel, QList<SubscriptionSourceChoice> choices) {
        beginResetModel();
        m_legacyLabel = std::move(legacyLabel);
        m_choices = std::move(choices);
        endResetModel();
    }
    void setRowsEnabled(bool enabled) {
        m_enabled = enabled;
        refreshAll();
    }
    void refreshAll() {
        // No roles are named in the signal, which tells views that any of them may have changed.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    QString valueAt(int row) const {
        if (row == 0)
            return QString();
        // With the old-style row present, row 2 gives i = 1, then 0, the first chat; without it,
        // row 1 already gives i = 0.
        int i = row - 1;
        if (m_legacyLabel) {
            if (i == 0)
                return SubscriptionEditorSheet::kLegacySourceValue;
            --i;
        }
        // A row out of range gives the same empty string as row 0, so callers must check the row
        // themselves if the difference matters.
        return i >= 0 && i < m_choices.size()
                   ? SubscriptionEditorSheet::chatSourceValue(m_choices.at(i).chatId)
                   : QString();
    }

    int rowCount(const QModelIndex &parent = {}) const override {
        // A valid parent has no children because the list is flat. Three chats and an old-style
        // source make 1 + 1 + 3 = 5 rows.
        return parent.isValid() ? 0 : 1 + (m_legacyLabel ? 1 : 0) + int(m_choices.size());
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
        // Without the enabled flag the row stays visible, but the delegate fades it and ignores
        // its input.
        if (m_enabled)
            f |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return f;
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid())
            return {};
        const int row = index.row();
        const QStringList selected = m_sheet->selectedSourceValues();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return label(row);
        case kSubtitleRole:
            return row == 0 ? l10n(m_sheet, QStringLiteral("不限制群或频道")) : QString();
        case kValueRole:
            return valueAt(row);
        case Qt::CheckStateRole: {
            // Row 0 is ticked exactly when nothing is selected, so it is never ticked together
            // with another row.
            const bool ticked = row == 0 ? selected.isEmpty() : selected.contains(valueAt(row));
            return ticked ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::SizeHintRole:
            return QSize(0, row == 0 ? kFirstRowHeight : kRowHeight);
        default:
            return {};
        }
    }
    // True means the request went to the sheet, not that a tick changed: row 0 selects all sources
    // again even when it is already ticked.
    bool setData(const QModelIndex &index, const QVariant &, int role) override {
        if (!index.isValid() || role != Qt::CheckStateRole || !m_enabled)
            return false;
        if (index.row() == 0)
            m_sheet->selectAllSources();
        else
            m_sheet->toggleSource(valueAt(index.row()));
        return true;
    }

private:
    // The row offsets must match those in valueAt(), or a row would show one source and toggle
    // another.
    QString label(int row) const {
        if (row == 0)
            return l10n(m_sheet, QStringLiteral("全部来源"));
        int i = row - 1;
        if (m_legacyLabel) {
            if (i == 0)
                return *m_legacyLabel; // shown as stored, not translated
            --i;
        }
        if (i < 0 || i >= m_choices.size())
            return QString();
        const SubscriptionSourceChoice &choice = m_choices.at(i);
        return l10n(m_sheet, choice.kindLabel) + QStringLiteral(" · ") + choice.title;
    }

    SubscriptionEditorSheet *m_sheet;
    std::optional<QString> m_legacyLabel;
    QList<SubscriptionSourceChoice> m_choices;
    bool m_enabled = true;
};
