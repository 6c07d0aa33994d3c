#include "RunExecutor.h"

#include "RunFolder.h"
#include "TextFile.h"

namespace orvalen {

void WritePlan(const MergePlan& plan) {
    for (const PlannedFile& list : plan.lists)
        SaveFileBytes(list.path, list.bytes);
    SaveFileBytes(plan.script.path, plan.script.bytes);
}

void CarryOut(const MergePlan& plan, NewRunFolder& runFolder, const OpenScript& openScript) {
    WritePlan(plan);
    runFolder.Keep();
    openScript(plan.script.path);
}

} // namespace orvalen
