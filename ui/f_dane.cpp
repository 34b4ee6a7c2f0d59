#include "ui/f_dane.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/place.h"

namespace vx {

namespace {

// The cell editor hands every change to its cell at once, so the cell holds
// what the user last saw even while it is being edited. It stays open when
// the focus leaves the table, and Escape neither reverts nor closes it;
// only a change of the current cell moves it.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setFrame(false);
            connect(line, &QLineEdit::textEdited, this, [this, line] {
                emit const_cast<CellDelegate*>(this)->commitData(line);
            });
        }
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::FocusOut)
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

} // namespace

StringGrid::StringGrid(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent)
{
    setItemDelegate(new CellDelegate(this));
    // Every trigger, the current cell's change included, opens the editor.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void StringGrid::show_editor()
{
    if (columnCount() == 0 || state() == QAbstractItemView::EditingState)
        return;
    setFocus();
    if (currentIndex().isValid())
        edit(currentIndex());
    else
        setCurrentCell(0, 0);
}

Tf_dane::Tf_dane(QWidget* parent)
    : Dialog(parent, "f_dane", QStringLiteral("Parametry początkowe układu"),
             Qt::WindowMaximizeButtonHint)
{
    // An outer size of 426 x 302 with a usual frame and caption.
    resize(418, 275);
    move(273, 105);

    QVBoxLayout* column = plain_column(this);
    build_grid();
    column->addWidget(grid, 1);

    Panel1 = bottom_panel(this, column, 48);
    Label1 = place_label(Panel1, "Label1", 8, 8, 273, 33,
                         QStringLiteral("Podaj dla każdego ciała jego masę, początkowe "
                                        "współrzędne położenia i prędkość początkową"));
    Label1->setWordWrap(true);
    btn_ok = place_ok_button(Panel1, 328, 16);

    setTabOrder(grid, btn_ok);
    connect(btn_ok, &QPushButton::clicked, this, &Tf_dane::btn_okClick);
    FormCreate();
}

// One fixed heading row and label column, 64 x 24 pixel cells, single
// cells selected, Tab moving between cells, no resizing or moving.
void Tf_dane::build_grid()
{
    grid = new StringGrid(quantity_rows, 0, this);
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
    grid->horizontalHeader()->setDefaultSectionSize(64);
    grid->horizontalHeader()->setFixedHeight(24);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->verticalHeader()->setFixedWidth(64);
}

void Tf_dane::FormCreate()
{
    static const char* const labels[quantity_rows] = {"masa", "x", "y", "z", "Vx", "Vy", "Vz"};
    for (int row = 0; row < quantity_rows; ++row)
        grid->setVerticalHeaderItem(row, new QTableWidgetItem(QString::fromLatin1(labels[row])));
}

void Tf_dane::btn_okClick() { close(); }

QString Tf_dane::cell(int col, int row) const
{
    const QTableWidgetItem* item = nullptr;
    if (col == 0 && row == 0)
        return {};
    if (row == 0)
        item = grid->horizontalHeaderItem(col - 1);
    else if (col == 0)
        item = grid->verticalHeaderItem(row - 1);
    else
        item = grid->item(row - 1, col - 1);
    return item ? item->text() : QString();
}

void Tf_dane::set_body_count(int count) { grid->setColumnCount(count); }

void Tf_dane::set_heading(int body, const QString& text)
{
    grid->setHorizontalHeaderItem(body, new QTableWidgetItem(text));
}

const QTableWidgetItem* Tf_dane::find_body_cell(int body, int row) const
{
    return grid->item(row - 1, body);
}

QTableWidgetItem& Tf_dane::body_cell(int body, int row)
{
    QTableWidgetItem* item = grid->item(row - 1, body);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row - 1, body, item);
    }
    return *item;
}

void Tf_dane::showEvent(QShowEvent* event)
{
    Dialog::showEvent(event);
    // Once the dialog is on screen, the current cell shows its editor.
    QTimer::singleShot(0, grid, &StringGrid::show_editor);
}

} // namespace vx
