// SPDX-License-Identifier: MIT
// "Energy over time…" of the picture menu: the relative energy drift of the
// last run against time, as `vexorbia-cli run --plot` draws it, in a Qt
// Charts line chart. The samples come from running the last run's start
// again, which gives the same bits, so they are that run's.
#pragma once

#include <vector>

#include <QDialog>

#include "sim/body.h"
#include "sim/energy_samples.h"

namespace vx {

// The samples of a run of `start` at the trace's spacing (about 10000);
// a run that faults keeps those before the fault, a refused one has the
// first only.
std::vector<EnergySample> energy_samples_of(const SystemState& start);

// A dialog (object name "dlg_energy") holding the chart ("chart_energy"):
// one series, drift against time in seconds, with titled axes.
class EnergyChartDialog : public QDialog {
    Q_OBJECT

public:
    EnergyChartDialog(const std::vector<EnergySample>& samples, QWidget* parent);
};

} // namespace vx
