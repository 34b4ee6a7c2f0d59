// SPDX-License-Identifier: MIT
#include "ui/f_dane.h"

#include <algorithm>

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "text/number_text.h"
#include "ui/exact_text.h"
#include "ui/place.h"

namespace vx {

namespace {

QString number_text(double value) { return to_qstring(cell_text(value)); }

// The cell editor hands every change to its cell at once, so the cell holds
// what the user last saw even while it is being edited. It stays open when
// the focus leaves the table, and Escape neither reverts nor closes it;
// Enter moves it to the next row (from the last row to the next body's
// first), and only a change of the current cell moves it.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setFrame(false);
            connect(line, &QLineEdit::textEdited, this,
                    [this, line] { emit const_cast<CellDelegate*>(this)->commitData(line); });
        }
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape)
                return true;
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(static_cast<QWidget*>(object));
                to_next_row();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut)
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    void to_next_row() const
    {
        const QModelIndex at = view_->currentIndex();
        const QAbstractItemModel* model = view_->model();
        if (!at.isValid())
            return;
        QModelIndex next = model->index(at.row() + 1, at.column());
        if (!next.isValid())
            next = model->index(0, at.column() + 1);
        if (next.isValid())
            view_->setCurrentIndex(next);
    }

    QAbstractItemView* view_;
};

} // namespace

GridCells::GridCells(int rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

void GridCells::set_row_labels(const QStringList& labels)
{
    labels_ = labels;
    emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

void GridCells::fill(int columns, const std::function<double(int column, int row)>& value)
{
    // Columns come and go at the end, so the current cell stays where it is.
    // Room is made first: running out of it leaves the table as it was.
    columns = std::max(columns, 0);
    values_.reserve(at(columns, 0));
    if (columns < columns_) {
        beginRemoveColumns({}, columns, columns_ - 1);
        columns_ = columns;
        values_.resize(at(columns_, 0));
        endRemoveColumns();
    } else if (columns > columns_) {
        beginInsertColumns({}, columns_, columns - 1);
        columns_ = columns;
        values_.resize(at(columns_, 0));
        endInsertColumns();
    }
    typed_.clear();
    for (int c = 0; c < columns_; ++c)
        for (int r = 0; r < rows_; ++r)
            values_[at(c, r)] = value(c, r);
    if (columns_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1),
                         {Qt::DisplayRole, Qt::EditRole});
}

double GridCells::read(int column, int row) const
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return text_to_float("");
    const auto typed = typed_.constFind(at(column, row));
    if (typed == typed_.cend())
        return values_[at(column, row)];
    return text_to_float(to_bytes(*typed));
}

QString GridCells::text(int column, int row) const
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return {};
    return typed_.value(at(column, row), number_text(values_[at(column, row)]));
}

int GridCells::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridCells::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant GridCells::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return text(index.column(), index.row());
}

bool GridCells::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const std::size_t k = at(index.column(), index.row());
    const QString typed = value.toString();
    if (typed == number_text(values_[k]))
        typed_.remove(k);
    else
        typed_.insert(k, typed);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant GridCells::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return to_qstring(int_to_text(section + 1));
    return labels_.value(section);
}

Qt::ItemFlags GridCells::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

StringGrid::StringGrid(GridCells* cells, QWidget* parent) : QTableView(parent)
{
    setModel(cells);
    setItemDelegate(new CellDelegate(this));
    // Every trigger, the current cell's change included, opens the editor.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void StringGrid::show_editor()
{
    if (model()->columnCount() == 0 || state() == QAbstractItemView::EditingState)
        return;
    setFocus();
    if (currentIndex().isValid())
        edit(currentIndex());
    else
        setCurrentIndex(model()->index(0, 0));
}

int StringGrid::column_width() const
{
    // The widest "%.4e" text: a minus, nine of the widest digit, the point,
    // the "e" and the wider exponent sign; "+INF" and "-NAN" are shorter.
    const QFontMetrics fm(font());
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest))
            widest = QChar(d);
    const QChar sign = fm.horizontalAdvance(u'+') > fm.horizontalAdvance(u'-') ? u'+' : u'-';
    const QString digits(4, widest);
    const QString text = u'-' + widest + u'.' + digits + u'e' + sign + digits.left(3);
    int needed = fm.horizontalAdvance(text);
    for (const char* other : {"+INF", "-INF", "+NAN", "-NAN"})
        needed = std::max(needed, fm.horizontalAdvance(QLatin1String(other)));
    // The cell's text margins, or the editor's margins and its cursor.
    const int cell_margins =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int editor_margins = 2 * 2 + 1;
    // One pixel for the grid line.
    return std::max(64, needed + std::max(cell_margins, editor_margins) + 1);
}

Tf_dane::Tf_dane(QWidget* parent)
    : Dialog(parent, "f_dane", tr("Parametry początkowe układu"), Qt::WindowMaximizeButtonHint)
{
    // An outer size of 426 x 302 with a usual frame and caption.
    resize(418, 275);
    move(273, 105);

    QVBoxLayout* column = plain_column(this);
    build_grid();
    column->addWidget(grid, 1);

    Panel1 = bottom_panel(this, column, 48);
    Label1 = place_label(Panel1, "Label1", 8, 8, 273, 33,
                         tr("Podaj dla każdego ciała jego masę, początkowe współrzędne "
                            "położenia i prędkość początkową"));
    Label1->setWordWrap(true);
    btn_ok = place_ok_button(Panel1, 328, 16);

    setTabOrder(grid, btn_ok);
    connect(btn_ok, &QPushButton::clicked, this, &Tf_dane::btn_okClick);
    FormCreate();
}

// One fixed heading row and label column, cells 24 pixels high and wide
// enough for every number text, single cells selected, Tab moving between
// cells, no resizing or moving.
void Tf_dane::build_grid()
{
    cells_ = new GridCells(quantity_rows, this);
    grid = new StringGrid(cells_, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setTabKeyNavigation(true);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    grid->setShowGrid(true);
    grid->setCornerButtonEnabled(false);
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsMovable(false);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    grid->horizontalHeader()->setDefaultSectionSize(grid->column_width());
    grid->horizontalHeader()->setFixedHeight(24);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->verticalHeader()->setFixedWidth(64);
}

void Tf_dane::FormCreate()
{
    cells_->set_row_labels({tr("masa"), tr("x"), tr("y"), tr("z"), tr("Vx"), tr("Vy"), tr("Vz")});
}

void Tf_dane::btn_okClick() { close(); }

QString Tf_dane::cell(int col, int row) const
{
    if (col == 0 && row == 0)
        return {};
    if (row == 0)
        return col <= cells_->columnCount()
                   ? cells_->headerData(col - 1, Qt::Horizontal, Qt::DisplayRole).toString()
                   : QString();
    if (col == 0)
        return cells_->headerData(row - 1, Qt::Vertical, Qt::DisplayRole).toString();
    return cells_->text(col - 1, row - 1);
}

void Tf_dane::fill(int count, const std::function<double(int body, int row)>& value)
{
    cells_->fill(count, [&value](int column, int row) { return value(column, row + 1); });
}

void Tf_dane::showEvent(QShowEvent* event)
{
    Dialog::showEvent(event);
    // Once the dialog is on screen, the current cell shows its editor.
    QTimer::singleShot(0, grid, &StringGrid::show_editor);
}

} // namespace vx
