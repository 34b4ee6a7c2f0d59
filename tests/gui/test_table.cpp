// SPDX-License-Identifier: MIT
// The body table: whole number texts in every cell, Enter in the cell
// editor, and a table of a million bodies.
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include "app/f_main.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "window_fixture.h"

using vxtest::component;
using vxtest::f_dane;
using vxtest::f_main;

namespace {

QLineEdit* cell_editor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

} // namespace

class TableTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;

private Q_SLOTS:
    void init() { fx.start(); }
    void cleanup() { fx.stop(); }

    // The widest texts that "%.4e" gives show whole, in the cell and in its
    // editor.
    void whole_texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("three-digit exponent") << -1e100 << "-1.0000e+100";
        QTest::newRow("smallest normal") << -2.2250738585072014e-308 << "-2.2251e-308";
        QTest::newRow("largest") << -1.7976931348623157e308 << "-1.7977e+308";
        QTest::newRow("eights") << -8.8888e-288 << "-8.8888e-288";
        QTest::newRow("not a number") << -std::numeric_limits<double>::quiet_NaN() << "-NAN";
    }
    void whole_texts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.bodies[1].pos0.y = value; }));
        int cell_width = 0, cell_text_width = 0, editor_width = 0, editor_text_width = 0;
        QString shown, elided;
        fx.in_table = [&](vx::Tf_dane& d) {
            QTableView* grid = vxtest::grid();
            const QModelIndex cell = grid->model()->index(2, 1);
            shown = d.cell(2, 3);
            // The text as the cell paints it, within the style's margins.
            const int margin =
                grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
            cell_width = grid->visualRect(cell).width() - 2 * margin;
            cell_text_width = grid->fontMetrics().horizontalAdvance(shown);
            elided = grid->fontMetrics().elidedText(shown, Qt::ElideRight, cell_width);
            grid->setCurrentIndex(cell);
            QTRY_VERIFY(cell_editor() && cell_editor()->text() == shown);
            // The editor's text and cursor within its two-pixel margins.
            editor_width = cell_editor()->width() - 2 * 2 - 1;
            editor_text_width = cell_editor()->fontMetrics().horizontalAdvance(shown);
        };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QCOMPARE(shown, text);
        QCOMPARE(elided, text);
        QVERIFY2(cell_text_width <= cell_width,
                 qPrintable(QString("%1 > %2").arg(cell_text_width).arg(cell_width)));
        QVERIFY2(editor_text_width <= editor_width,
                 qPrintable(QString("%1 > %2").arg(editor_text_width).arg(editor_width)));
        QVERIFY(vxtest::grid()->horizontalHeader()->defaultSectionSize() >= 64);
    }

    // Enter commits the cell and moves the editor, still shown, to the next
    // row; from the last row to the next body's first; the last cell of
    // all keeps it.
    void enter_moves_down()
    {
        struct Visit {
            int row, column;
            QString text;
        };
        QList<Visit> visits;
        fx.in_table = [&](vx::Tf_dane&) {
            QTableView* grid = vxtest::grid();
            grid->setCurrentIndex(grid->model()->index(5, 0));
            const QStringList typed{"1", "2", "3", "4"};
            for (const QString& t : typed) {
                QTRY_VERIFY(cell_editor());
                cell_editor()->selectAll();
                QTest::keyClicks(cell_editor(), t);
                QTest::keyClick(cell_editor(), Qt::Key_Return);
                QTRY_VERIFY(cell_editor());
                visits << Visit{grid->currentIndex().row(), grid->currentIndex().column(),
                                cell_editor()->text()};
            }
            grid->setCurrentIndex(grid->model()->index(6, 1));
            QTRY_VERIFY(cell_editor());
            QTest::keyClick(cell_editor(), Qt::Key_Enter);
            QVERIFY(cell_editor());
            visits << Visit{grid->currentIndex().row(), grid->currentIndex().column(),
                            cell_editor()->text()};
        };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QCOMPARE(visits.size(), 5);
        const int expected[][2] = {{6, 0}, {0, 1}, {1, 1}, {2, 1}, {6, 1}};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(visits[i].row, expected[i][0]);
            QCOMPARE(visits[i].column, expected[i][1]);
        }
        QCOMPARE(visits[1].text, QString("6.0000e+24"));
        const vx::SystemState& s = f_main()->system();
        QCOMPARE(s.bodies[0].vel0.y, 1.0);
        QCOMPARE(s.bodies[0].vel0.z, 2.0);
        QCOMPARE(s.bodies[1].mass, 3.0);
        QCOMPARE(s.bodies[1].pos0.x, 4.0);
    }

    // A million bodies: the table holds them all, shows the first and the
    // last, and gives back what the user typed and exactly what was written.
    void million_bodies()
    {
        fx.in_settings = [](vx::Tf_lp& d) {
            component<QLineEdit>(&d, "ed_lp")->setText("1000000");
            component<QLineEdit>(&d, "ed_tk")->setText("1");
        };
        QStringList seen;
        fx.in_table = [&](vx::Tf_dane& d) {
            seen << d.cell(1, 1) << d.cell(1000000, 0) << d.cell(1000000, 1) << d.cell(1000001, 0);
            vxtest::type_into_cell(1000000, 1, "5e20");
            vxtest::type_into_cell(1000000, 2, "7e10");
            QTableView* grid = vxtest::grid();
            grid->scrollTo(grid->model()->index(0, 999999));
            grid->setCurrentIndex(grid->model()->index(0, 999999));
            QTRY_VERIFY(cell_editor());
            seen << cell_editor()->text();
        };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run(60000));
        QVERIFY(fx.errors.isEmpty());
        QCOMPARE(seen, (QStringList{"2.0000e+30", "1000000", "0.0000e+00", "", "5e20"}));
        const vx::SystemState& s = f_main()->system();
        QCOMPARE(s.body_count, 1000000);
        QCOMPARE(s.bodies[999999].mass, 5e20);
        QVERIFY(s.bodies[999999].active);
        QVERIFY(!s.bodies[999998].active);
        QCOMPARE(s.bodies[1].vel0.y, 30000.0);
    }
};

QTEST_MAIN(TableTest)
#include "test_table.moc"
