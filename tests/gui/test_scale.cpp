// SPDX-License-Identifier: MIT
// The window on a screen at twice the scale (QT_SCALE_FACTOR=2, as the
// test runs it): the picture is the run's raster at the drawing area's own
// size, each pixel shown as a 2 x 2 block of device pixels, so it stays
// the command-line tool's picture pixel for pixel; the panel's texts stay
// whole in their places and are drawn at the device's resolution.
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/drawing_area.h"
#include "app/f_main.h"
#include "app/language.h"
#include "app/program_look.h"
#include "window_fixture.h"

using vxtest::component;
using vxtest::f_main;

class ScaleTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;

private Q_SLOTS:
    void initTestCase() { vx::set_program_look(); }
    void init() { fx.start(); }
    void cleanup()
    {
        fx.stop();
        vx::use_language(vx::Language::polish);
    }

    void picture_in_blocks_of_device_pixels()
    {
        const qreal ratio = f_main()->devicePixelRatioF();
        if (ratio != 2)
            QSKIP("run with QT_SCALE_FACTOR=2");
        fx.run();
        QVERIFY(fx.errors.isEmpty());
        const QImage expected = vxtest::reference_picture(
            f_main()->system(), vxtest::bvl()->width(), vxtest::bvl()->height());
        QVERIFY(vxtest::black_pixels(expected) > 100);
        const QImage shown = vxtest::bvl()->grab().toImage();
        QCOMPARE(shown.size(), expected.size() * 2);
        // Row 0 and column 0 carry the frame's shadow line.
        const QImage blocks =
            expected.scaled(expected.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QCOMPARE(
            vxtest::differing_pixels(shown.copy(2, 2, shown.width() - 2, shown.height() - 2),
                                     blocks.copy(2, 2, blocks.width() - 2, blocks.height() - 2)),
            0);
    }

    // The picture buttons show their pictures drawn for twice the scale,
    // not the small ones blurred.
    void button_pictures_sharp()
    {
        for (const char* name : {"btn_gensys", "btn_run", "btn_open", "btn_save"}) {
            QToolButton* b = vxtest::tool_button(name);
            const QImage shown = b->icon().pixmap(b->iconSize(), 2.0).toImage();
            const QString file =
                QStringLiteral(":/icons/%1@2x.png")
                    .arg(QString(name) == "btn_gensys" ? "tools" : QString(name).mid(4));
            const QImage drawn(file);
            QVERIFY2(!drawn.isNull(), qPrintable(file));
            QCOMPARE(shown.size(), b->iconSize() * 2);
            QVERIFY2(shown.convertToFormat(QImage::Format_ARGB32) ==
                         drawn.convertToFormat(QImage::Format_ARGB32),
                     name);
        }
    }

    // Every text of the panel fits its component: the scale changes the
    // device pixels, not the room of the fixed places.
    void panel_texts_whole_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("pl") << false;
        QTest::newRow("en") << true;
    }
    void panel_texts_whole()
    {
        QFETCH(bool, english);
        fx.stop();
        vx::use_language(english ? vx::Language::english : vx::Language::polish);
        fx.start();
        QVERIFY(f_main()->devicePixelRatioF() == 2 ||
                qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"));
        auto* panel = component<QFrame>(f_main(), "Panel1");
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            const QRect room = label->contentsRect();
            const QRect needed = label->fontMetrics().boundingRect(
                room, label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text());
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(QStringLiteral("%1 needs %2 x %3")
                                    .arg(label->objectName())
                                    .arg(needed.width())
                                    .arg(needed.height())));
        }
        auto* gensys = vxtest::tool_button("btn_gensys");
        QVERIFY(gensys->sizeHint().width() <= gensys->width());
        QVERIFY(panel->geometry().bottom() == f_main()->rect().bottom());
    }
};

QTEST_MAIN(ScaleTest)
#include "test_scale.moc"
