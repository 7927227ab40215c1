/*
 * Maps the steps to their names and back; reading searches with the writing function, so each name
 * is spelled once.
 */
#include "diag/report/RuntimeStep.h"

namespace {

// A step missing here would still be written but read back as None.
const RuntimeStep kSteps[] = {RuntimeStep::Load, RuntimeStep::Query, RuntimeStep::Unload};

} // namespace

std::string_view RuntimeStepName(RuntimeStep step)
{
    switch (step) {
    case RuntimeStep::Load:
        return "load";
    case RuntimeStep::Query:
        return "query";
    case RuntimeStep::Unload:
        return "unload";
    case RuntimeStep::None:
        break;
    }
    return {};
}

RuntimeStep RuntimeStepNamed(std::string_view name)
{
    for (const RuntimeStep step : kSteps) {
        if (!name.empty() && name == RuntimeStepName(step)) {
            return step;
        }
    }
    return RuntimeStep::None;
}
