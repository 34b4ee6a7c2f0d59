// SPDX-License-Identifier: MIT
// The body table dialog f_dane: one column per body, one row per input
// quantity. It holds nothing but what its cells show; the main window fills
// the table before showing it and reads it back afterwards.
//
// The table's fixed heading row and label column are the grid's header
// sections, so they never scroll: cell (col, row) with row 0 is the heading
// of body col, col 0 is the label of row `row`, and body i's cells live in
// grid column i, grid rows 0..6.
//
// A cell holds the number written into it, shown as its "%.4e" text, until
// the user types another text; the texts are made only for the cells on
// screen, so a table of a million bodies costs seven doubles per body.
//
// Its components:
//   grid    the table: a heading row of body numbers, a label column
//           "masa", "x", "y", "z", "Vx", "Vy", "Vz", one column per body
//   Panel1  the panel along the bottom edge, holding
//   Label1  the request to enter each body's mass, position and velocity
//   btn_ok  closes the dialog
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include "sim/system_edits.h"
#include "ui/dialog.h"

class QFrame;
class QLabel;
class QPushButton;

namespace vx {

// The cells of the body table: rows x columns numbers with the texts that
// the user typed over some of them. Invariant: typed_ holds only texts that
// differ from the written number's own text.
class GridCells : public QAbstractTableModel {
    Q_OBJECT

public:
    GridCells(int rows, QObject* parent);

    void set_row_labels(const QStringList& labels);
    // Makes the table `columns` columns wide and writes value(column, row)
    // into every cell; each cell shows its number's "%.4e" text.
    void fill(int columns, const std::function<double(int column, int row)>& value);
    // The written number while the cell shows its text, else the typed
    // text read by text_to_float.
    double read(int column, int row) const;
    QString text(int column, int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::size_t at(int column, int row) const
    {
        return static_cast<std::size_t>(column) * rows_ + row;
    }

    int rows_;
    int columns_ = 0;
    QStringList labels_;
    std::vector<double> values_; // column by column
    QHash<std::size_t, QString> typed_;
};

// A table whose current cell always shows its editor.
class StringGrid : public QTableView {
    Q_OBJECT

public:
    StringGrid(GridCells* cells, QWidget* parent);
    // Opens the editor of the current cell (the first cell if none is
    // current) unless it is open already.
    void show_editor();
    // The width that every "%.4e" text needs in this font, in the cell and
    // in its editor; never less than 64.
    int column_width() const;
};

class Tf_dane : public Dialog {
    Q_OBJECT

public:
    // Rows of the table below the heading: mass, pos0 x y z, vel0 x y z.
    static constexpr int quantity_rows = body_quantities;

    explicit Tf_dane(QWidget* parent);

    // Makes the table hold `count` body columns and writes value(i, row)
    // into body i's cell of row `row` (1..7).
    void fill(int count, const std::function<double(int body, int row)>& value);
    // What body i's cell of row `row` (1..7) reads as.
    double read_cell(int body, int row) const { return cells_->read(body, row - 1); }
    // What the table shows in cell (col, row); "" for cell 0,0 and for a
    // cell that lies outside the table.
    QString cell(int col, int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_grid();
    void FormCreate();
    void btn_okClick();

    GridCells* cells_;
    StringGrid* grid;
    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* btn_ok;
};

} // namespace vx
