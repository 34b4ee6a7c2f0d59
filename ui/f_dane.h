// The body table dialog f_dane: one column per body, one row per input
// quantity. It holds nothing but the texts of its cells; the main window
// fills the table before showing it and reads it back afterwards.
//
// The table's fixed heading row and label column are the grid's header
// sections, so they never scroll: cell (col, row) with row 0 is the heading
// of body col, col 0 is the label of row `row`, and body i's cells live in
// grid column i, grid rows 0..6.
//
// Its components:
//   grid    the table: a heading row of body numbers, a label column
//           "masa", "x", "y", "z", "Vx", "Vy", "Vz", one column per body
//   Panel1  the panel along the bottom edge, holding
//   Label1  the request to enter each body's mass, position and velocity
//   btn_ok  closes the dialog
#pragma once

#include "ui/dialog.h"

#include <QTableWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace vx {

// A table whose current cell always shows its editor.
class StringGrid : public QTableWidget {
    Q_OBJECT

public:
    StringGrid(int rows, int columns, QWidget* parent);
    // Opens the editor of the current cell (the first cell if none is
    // current) unless it is open already.
    void show_editor();
};

class Tf_dane : public Dialog {
    Q_OBJECT

public:
    // Rows of the table below the heading: mass, pos0 x y z, vel0 x y z.
    static constexpr int quantity_rows = 7;

    explicit Tf_dane(QWidget* parent);

    // Makes the table hold `count` body columns.
    void set_body_count(int count);
    // The heading cell of body i's column.
    void set_heading(int body, const QString& text);
    // What the table shows in cell (col, row); "" for a cell that is empty
    // or lies outside the table.
    QString cell(int col, int row) const;
    // Body i's cell in row `row` (1..7), made empty when missing.
    QTableWidgetItem& body_cell(int body, int row);
    // Body i's cell in row `row` (1..7); none when missing.
    const QTableWidgetItem* find_body_cell(int body, int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_grid();
    void FormCreate();
    void btn_okClick();

    StringGrid* grid;
    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* btn_ok;
};

} // namespace vx
