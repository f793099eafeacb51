// The commands on a module's fields: identify, get, set, restart.
#pragma once

#include "Outcome.h"

namespace cli {

void runIdentify(Report &report, const kx::Identification &id);
void runGet(Report &report, const Session &session, const kx::Connection &c, const kx::FieldValues &fields,
            Tally &tally);
void runSet(Report &report, const Session &session, const kx::Connection &c, const kx::FieldValues &fields,
            Tally &tally);
void runRestart(Report &report, const Session &session, const kx::Connection &c);

} // namespace cli
