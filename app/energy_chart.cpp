// SPDX-License-Identifier: MIT
#include "app/energy_chart.h"

#include <cmath>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include "sim/fp.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace vx {

std::vector<EnergySample> energy_samples_of(const SystemState& start)
{
    // The replay moves the bodies of this copy, so the caller's system stays as it was.
    SystemState s = copy_state(start);
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        // Must come before the sampler is built on s: the bodies may stand where an earlier run
        // left them, and the first sample belongs to the start.
        s.bodies[i].pos = s.bodies[i].pos0;
        s.bodies[i].vel = s.bodies[i].vel0;
    }
    EnergySamples samples(s, 0);
    struct Sampler : RunObserver {
        EnergySamples& samples;
        explicit Sampler(EnergySamples& e) : samples(e) {}
        bool keep_going(const RunProgress& p) override
        {
            samples.after_step(p.steps_done);
            // The replay is never stopped from here; it ends by itself or by an exception.
            return true;
        }
    } sampler(samples);
    NullSurface none;
    try {
        run_simulation(s, none, &sampler);
    } catch (const FloatingPointError&) {
        // The samples before the fault are the run's.
    } catch (const RunRefused&) {}
    // Reached after a complete run, a fault and a refusal alike, since both exceptions are caught
    // above; any other passes to the caller.
    samples.finish();
    return samples.samples();
}

EnergyChartDialog::EnergyChartDialog(const std::vector<EnergySample>& samples, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_energy"));
    setWindowTitle(tr("Energia w czasie"));
    auto* series = new QLineSeries;
    for (const EnergySample& e : samples)
        if (std::isfinite(e.time) && std::isfinite(e.drift))
            series->append(e.time, e.drift);
    auto* chart = new QChart;
    chart->legend()->hide();
    // The chart takes ownership of the series, and below of the axes. Both must be in the chart
    // before attachAxis can link them.
    chart->addSeries(series);
    auto* x = new QValueAxis;
    x->setTitleText(tr("czas (s)"));
    auto* y = new QValueAxis;
    y->setTitleText(tr("względny dryf energii"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    // The view owns the chart, and the layout makes the view a child of the dialog, so deleting
    // the dialog frees them all.
    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("chart_energy"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(560, 360);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role in a button box, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(buttons);
}

} // namespace vx
