// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts a measurement works on, held together where no main window holds
// them: trelvano-run, tests and benchmarks.

#include "filters/messagefilter.h"
#include "generator/generator.h"
#include "main/busloadestimator.h"
#include "main/measurement.h"
#include "main/outputlines.h"
#include "main/runningindicator.h"
#include "scripting/scripthandler.h"
#include "signals/signaldatabases.h"
#include "trace/messagelist.h"

struct TMeasurementPartsStore {
    TOutputLines output;
    TMessageFilterManager filters;
    TMessageList messageList;
    TBusloadEstimator busload;
    TRunningIndicator indicator;
    TScriptHandler scripts;
    TGenerator generator;
    TSignalDatabases databases;

    TMeasurementParts parts(ExplorerSettings &explorer)
    {
        return {output, messageList, filters, busload, indicator, scripts, generator, explorer, &databases};
    }
};
