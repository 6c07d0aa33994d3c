#include "RunExecutor.h"

#include "RunFolder.h"
#include "TextFile.h"

namespace orvalen {

void WritePlan(const MergePlan& plan, std::span<const PlanItem> items) {
    ConcatList bytes;
    for (const PlannedList& list : plan.lists) {
        EncodeList(items, list, bytes);
        SaveFileBytes(list.path, bytes.Bytes());
    }
    SaveFileBytes(plan.script.path, plan.script.bytes);
}

void CarryOut(const MergePlan& plan, std::span<const PlanItem> items, NewRunFolder& runFolder,
              const OpenScript& openScript) {
    WritePlan(plan, items);
    runFolder.Keep();
    openScript(plan.script.path);
}

} // namespace orvalen
