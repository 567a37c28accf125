#pragma once
// The grid of records: one row per record of a data set, one column per visible field (titled by
// its display label, as wide as its display width). The data set's current record is the grid's
// current row and moves with it both ways. Rows are read as they are shown (DBGridModel), so a large
// table opens at once. Optionally editable in place, with whole-row and multi-row selection (Ctrl
// toggles a row, Shift extends), clickable titles and a question before a row is deleted
// (Ctrl+Delete). Insert, or Down on the last row, appends a record; Escape drops a pending edit.
//
// The open cell editor belongs to the record as much as a typed edit box does: its first change puts
// the data set into edit state, whatever stores the record (a post, a move, a refresh, an append,
// from the navigator or elsewhere) first takes its text into the field, and whatever drops the edit
// (a cancel, a delete) or moves the data set elsewhere closes it unwritten.

#include "data/DataSet.h"

#include <QTableView>
#include <memory>
#include <vector>

namespace kestrel {

class DBGridModel;

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(data::DataSet* dataSet);
    data::DataSet* dataSource() const;
    DBGridModel* recordModel() const { return m_model; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setRowSelect(bool on);
    bool rowSelect() const { return m_rowSelect; }
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    void setDeleteQuestion(const QString& text) { m_deleteQuestion = text; }
    const QString& deleteQuestion() const { return m_deleteQuestion; }

    data::Field* columnField(int column) const;
    // The selected rows' records, top to bottom.
    std::vector<data::Bookmark> selectedBookmarks();
    int selectedRowCount() const;
    // Asks (unless switched off), then deletes the current record; true when it was deleted.
    bool deleteCurrent();
    // The fields' display labels changed.
    void updateTitles();
    // The fields' visibility changed.
    void updateColumns();

    // The open cell editor, if any. Writing takes its text into its field and closes it: a value
    // the field refuses throws, and the editor stays open for a correction. Cancelling closes it
    // and leaves the field as it was. Windows settle it so as they close (OK writes, Cancel drops).
    bool editorOpen() const;
    void writeEditor();
    void cancelEditor();

signals:
    void titleClicked(data::Field* field);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    class EditorLink;
    class CellDelegate;
    void editorEdited();
    void followModel(int row);
    void applyColumnWidths();
    void applyEditTriggers();
    bool editable() const;
    void append();

    DBGridModel* m_model;
    std::unique_ptr<EditorLink> m_editorLink;
    bool m_readOnly = false;
    bool m_rowSelect = false;
    bool m_multiSelect = false;
    bool m_confirmDelete = true;
    bool m_syncing = false;
    QString m_deleteQuestion;
};

} // namespace kestrel
